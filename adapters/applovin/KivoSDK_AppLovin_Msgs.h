#pragma once

#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"

// The "maxAd" messages that load no ad; the component creates them by class name.

// maxAd/init: starts the client; "已初始化成功" at once when already started, else "初始化成功"
// once the client has started; 70101, 70102.
class KivoSDK_AppLovin_Msg_maxAd_init : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_AppLovin_Msg_maxAd_init, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "maxAd"; }
    std::string p_getSubOrderStr() override { return "init"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// maxAd/closeMREC: hides the MREC view, if any; always succeeds.
class KivoSDK_AppLovin_Msg_maxAd_closeMREC : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_AppLovin_Msg_maxAd_closeMREC, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "maxAd"; }
    std::string p_getSubOrderStr() override { return "closeMREC"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// maxAd/closeBanner: hides the banner view, if any; always succeeds.
class KivoSDK_AppLovin_Msg_maxAd_closeBanner : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_AppLovin_Msg_maxAd_closeBanner, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "maxAd"; }
    std::string p_getSubOrderStr() override { return "closeBanner"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// maxAd/mediationDebugger: opens the client's mediation debugger once the client was started.
class KivoSDK_AppLovin_Msg_maxAd_showMediationDebugger : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_AppLovin_Msg_maxAd_showMediationDebugger, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "maxAd"; }
    std::string p_getSubOrderStr() override { return "mediationDebugger"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};
