#pragma once

#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"

// The handlers of the system messages, one class per request. KivoSDK_DeviceSys_Cp creates them by
// class name; each answers once through the reply object unless its comment says otherwise.

namespace kivo {

// Opens a link outside the app and answers by whether it was opened. The store page, a URL and
// the settings page differ only in where the link comes from and in their texts.
class OpenLinkDealer : public KivoSDK_MsgSubDealer_Protocol {
public:
    struct Row {
        // The parameter holding the link; nullptr: no parameters, the app's settings page.
        const char* urlKey;
        const char* successText;
        int emptyCode;
        const char* emptyText;
        int failCode;
        const char* failText;
    };

    void p_dealMsgWithSubOrder(const OptText& subOrder, const OptText& msg,
                               const CommiterPtr& commiter) override;

protected:
    explicit OpenLinkDealer(const Row& row) : row_(row) {}

private:
    const Row& row_;
};

}  // namespace kivo

// sys/version {"tag"}: {"majorV", "minorV", "buildV", "fixV"} of that component.
class KivoSDK_BasicLib_Msg_sys_version : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_version, KivoSDK_MsgSubDealer_Protocol)
    std::string p_getMainOrderStr() override { return "sys"; }
    std::string p_getSubOrderStr() override { return "version"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// sys/info {"tag"}: one device or app fact, always a text.
class KivoSDK_BasicLib_Msg_sys_info : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_info, KivoSDK_MsgSubDealer_Protocol)
    std::string p_getMainOrderStr() override { return "sys"; }
    std::string p_getSubOrderStr() override { return "info"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// sys/vibrator: one short vibration.
class KivoSDK_BasicLib_Msg_sys_vibrator : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_vibrator, KivoSDK_MsgSubDealer_Protocol)
    std::string p_getMainOrderStr() override { return "sys"; }
    std::string p_getSubOrderStr() override { return "vibrator"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// kivo/initSDK: starts every component's partner client; answers 2.0 s later on the main thread.
class KivoSDK_BasicLib_Msg_kivo_initSDK : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_kivo_initSDK, KivoSDK_MsgSubDealer_Protocol)
    std::string p_getMainOrderStr() override { return "kivo"; }
    std::string p_getSubOrderStr() override { return "initSDK"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// kivo/componentInfo: {"component": the component info list}.
class KivoSDK_BasicLib_Msg_kivo_componentInfo : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_kivo_componentInfo, KivoSDK_MsgSubDealer_Protocol)
    std::string p_getMainOrderStr() override { return "kivo"; }
    std::string p_getSubOrderStr() override { return "componentInfo"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// sys/appReview: asks the store for its review prompt.
class KivoSDK_BasicLib_Msg_sys_appReview : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_appReview, KivoSDK_MsgSubDealer_Protocol)
    std::string p_getMainOrderStr() override { return "sys"; }
    std::string p_getSubOrderStr() override { return "appReview"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// sys/appQuit: ends the process with status 0; never answers.
class KivoSDK_BasicLib_Msg_sys_appQuit : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_appQuit, KivoSDK_MsgSubDealer_Protocol)
    std::string p_getMainOrderStr() override { return "sys"; }
    std::string p_getSubOrderStr() override { return "appQuit"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// sys/share {"title", "url", "img_path"}: the system share sheet; answers when it is done.
class KivoSDK_BasicLib_Msg_sys_share : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_share, KivoSDK_MsgSubDealer_Protocol)
    std::string p_getMainOrderStr() override { return "sys"; }
    std::string p_getSubOrderStr() override { return "share"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// sys/updateIcon, the parameter text naming the icon: answers once the system has switched.
class KivoSDK_BasicLib_Msg_sys_updateIcon : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_updateIcon, KivoSDK_MsgSubDealer_Protocol)
    std::string p_getMainOrderStr() override { return "sys"; }
    std::string p_getSubOrderStr() override { return "updateIcon"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// kivo/sdkTrace {"step", "extend"}: posts SDK event step; answers only a failure.
class KivoSDK_BasicLib_Msg_kivo_sdkTrace : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_kivo_sdkTrace, KivoSDK_MsgSubDealer_Protocol)
    std::string p_getMainOrderStr() override { return "kivo"; }
    std::string p_getSubOrderStr() override { return "sdkTrace"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// sys/appStore {"app_store_url"}, sys/openUrl {"url"} and sys/openSettings: rows of the link table.
class KivoSDK_BasicLib_Msg_sys_appStore : public kivo::OpenLinkDealer {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_appStore, kivo::OpenLinkDealer)
    KivoSDK_BasicLib_Msg_sys_appStore();
    std::string p_getMainOrderStr() override { return "sys"; }
    std::string p_getSubOrderStr() override { return "appStore"; }
};

class KivoSDK_BasicLib_Msg_sys_openUrl : public kivo::OpenLinkDealer {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_openUrl, kivo::OpenLinkDealer)
    KivoSDK_BasicLib_Msg_sys_openUrl();
    std::string p_getMainOrderStr() override { return "sys"; }
    std::string p_getSubOrderStr() override { return "openUrl"; }
};

class KivoSDK_BasicLib_Msg_sys_openSettings : public kivo::OpenLinkDealer {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_openSettings, kivo::OpenLinkDealer)
    KivoSDK_BasicLib_Msg_sys_openSettings();
    std::string p_getMainOrderStr() override { return "sys"; }
    std::string p_getSubOrderStr() override { return "openSettings"; }
};

// sys/kivoAdfrom: {"adfrom", "adfrom2"}. Its two values also go into backend requests and trace
// reports.
class KivoSDK_BasicLib_Msg_sys_kivoAdfrom : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_kivoAdfrom, KivoSDK_MsgSubDealer_Protocol)
    std::string p_getMainOrderStr() override { return "sys"; }
    std::string p_getSubOrderStr() override { return "kivoAdfrom"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;

    // "ios".
    static std::string getAdfrom();
    // "ios_<bundle identifier>" ("ios_(null)" without one).
    static std::string getAdfrom2();
};
