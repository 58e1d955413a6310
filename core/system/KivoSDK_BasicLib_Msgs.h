#pragma once

#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"

// The handlers of the system messages, one class per request. KivoSDK_DeviceSys_Cp creates them by
// class name; each answers once through the reply object unless its comment says otherwise.

namespace kivo {

// A handler of one fixed pair of orders.
class BasicLibDealer : public KivoSDK_MsgSubDealer_Protocol {
public:
    std::string p_getMainOrderStr() override { return mainOrder_; }
    std::string p_getSubOrderStr() override { return subOrder_; }

protected:
    BasicLibDealer(std::string mainOrder, std::string subOrder)
        : mainOrder_(std::move(mainOrder)), subOrder_(std::move(subOrder)) {}

private:
    const std::string mainOrder_;
    const std::string subOrder_;
};

// Opens a link outside the app and answers by whether it was opened. The store page, a URL and
// the settings page differ only in where the link comes from and in their texts.
class OpenLinkDealer : public BasicLibDealer {
public:
    struct Row {
        const char* subOrder;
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
    explicit OpenLinkDealer(const Row& row) : BasicLibDealer("sys", row.subOrder), row_(row) {}

private:
    const Row& row_;
};

}  // namespace kivo

// sys/version {"tag"}: {"majorV", "minorV", "buildV", "fixV"} of that component.
class KivoSDK_BasicLib_Msg_sys_version : public kivo::BasicLibDealer {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_version, kivo::BasicLibDealer)
    KivoSDK_BasicLib_Msg_sys_version() : BasicLibDealer("sys", "version") {}
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// sys/info {"tag"}: one device or app fact, always a text.
class KivoSDK_BasicLib_Msg_sys_info : public kivo::BasicLibDealer {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_info, kivo::BasicLibDealer)
    KivoSDK_BasicLib_Msg_sys_info() : BasicLibDealer("sys", "info") {}
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// sys/vibrator: one short vibration.
class KivoSDK_BasicLib_Msg_sys_vibrator : public kivo::BasicLibDealer {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_vibrator, kivo::BasicLibDealer)
    KivoSDK_BasicLib_Msg_sys_vibrator() : BasicLibDealer("sys", "vibrator") {}
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// kivo/initSDK: starts every component's partner client; answers 2.0 s later on the main thread.
class KivoSDK_BasicLib_Msg_kivo_initSDK : public kivo::BasicLibDealer {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_kivo_initSDK, kivo::BasicLibDealer)
    KivoSDK_BasicLib_Msg_kivo_initSDK() : BasicLibDealer("kivo", "initSDK") {}
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// kivo/componentInfo: {"component": the component info list}.
class KivoSDK_BasicLib_Msg_kivo_componentInfo : public kivo::BasicLibDealer {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_kivo_componentInfo, kivo::BasicLibDealer)
    KivoSDK_BasicLib_Msg_kivo_componentInfo() : BasicLibDealer("kivo", "componentInfo") {}
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// sys/appReview: asks the store for its review prompt.
class KivoSDK_BasicLib_Msg_sys_appReview : public kivo::BasicLibDealer {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_appReview, kivo::BasicLibDealer)
    KivoSDK_BasicLib_Msg_sys_appReview() : BasicLibDealer("sys", "appReview") {}
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// sys/appQuit: ends the process with status 0; never answers.
class KivoSDK_BasicLib_Msg_sys_appQuit : public kivo::BasicLibDealer {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_appQuit, kivo::BasicLibDealer)
    KivoSDK_BasicLib_Msg_sys_appQuit() : BasicLibDealer("sys", "appQuit") {}
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// sys/share {"title", "url", "img_path"}: the system share sheet; answers when it is done.
class KivoSDK_BasicLib_Msg_sys_share : public kivo::BasicLibDealer {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_share, kivo::BasicLibDealer)
    KivoSDK_BasicLib_Msg_sys_share() : BasicLibDealer("sys", "share") {}
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// sys/updateIcon, the parameter text naming the icon: answers once the system has switched.
class KivoSDK_BasicLib_Msg_sys_updateIcon : public kivo::BasicLibDealer {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_updateIcon, kivo::BasicLibDealer)
    KivoSDK_BasicLib_Msg_sys_updateIcon() : BasicLibDealer("sys", "updateIcon") {}
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// kivo/sdkTrace {"step", "extend"}: posts SDK event step; answers only a failure.
class KivoSDK_BasicLib_Msg_kivo_sdkTrace : public kivo::BasicLibDealer {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_kivo_sdkTrace, kivo::BasicLibDealer)
    KivoSDK_BasicLib_Msg_kivo_sdkTrace() : BasicLibDealer("kivo", "sdkTrace") {}
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// sys/appStore {"app_store_url"}, sys/openUrl {"url"} and sys/openSettings: rows of the link table.
class KivoSDK_BasicLib_Msg_sys_appStore : public kivo::OpenLinkDealer {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_appStore, kivo::OpenLinkDealer)
    KivoSDK_BasicLib_Msg_sys_appStore();
};

class KivoSDK_BasicLib_Msg_sys_openUrl : public kivo::OpenLinkDealer {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_openUrl, kivo::OpenLinkDealer)
    KivoSDK_BasicLib_Msg_sys_openUrl();
};

class KivoSDK_BasicLib_Msg_sys_openSettings : public kivo::OpenLinkDealer {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_openSettings, kivo::OpenLinkDealer)
    KivoSDK_BasicLib_Msg_sys_openSettings();
};

// sys/kivoAdfrom: {"adfrom", "adfrom2"}. Its two values also go into backend requests and trace
// reports.
class KivoSDK_BasicLib_Msg_sys_kivoAdfrom : public kivo::BasicLibDealer {
    KIVO_DECLARE_CLASS(KivoSDK_BasicLib_Msg_sys_kivoAdfrom, kivo::BasicLibDealer)
    KivoSDK_BasicLib_Msg_sys_kivoAdfrom() : BasicLibDealer("sys", "kivoAdfrom") {}
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;

    // "ios".
    static std::string getAdfrom();
    // "ios_<bundle identifier>" ("ios_(null)" without one).
    static std::string getAdfrom2();
};
