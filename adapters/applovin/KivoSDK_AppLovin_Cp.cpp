/*
 * Brings AppLovin MAX ads into the SDK and starts the client on demand, not during data
 * initialisation. b_InitData subscribes to the common messages and registers the "maxAd" handlers.
 * When a common message names maxAd/init, Common_Protocol_Msg calls startInitSDK, which leaves the
 * work to the processor.
 */
#include "adapters/applovin/KivoSDK_AppLovin_Cp.h"

#include "adapters/applovin/KivoSDK_AppLovin_Msg_MAXAd_Static.h"
#include "adapters/applovin/KivoSDK_AppLovin_Msg_maxAd_interstitial.h"
#include "adapters/applovin/KivoSDK_AppLovin_Msg_maxAd_rewarded.h"
#include "adapters/applovin/KivoSDK_AppLovin_Msgs.h"
#include "adapters/applovin/KivoSDK_AppLovin_Processor.h"
#include "core/KivoSDK.h"
#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_Res_Cp.h"
#include "core/listeners/KivoSDK_Common_Listener.h"

KIVO_REGISTER_CLASS(KivoSDK_AppLovin_Cp)

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_AppLovin_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 8, 15, 2, KivoSDK_AppLovin_Tag);
}

bool KivoSDK_AppLovin_Cp::b_adapterDependenceLibVersion() {
    return comAdapterDependenceLibVersion(
        {{KivoSDK_Common_Tag, "0.1.23.0"}, {KivoSDK_Resource_Tag, "0.6.20.1"}}, KivoSDK_AppLovin_Tag);
}

bool KivoSDK_AppLovin_Cp::b_InitData() {
    KivoSDK_Common_Listener::registerCommonListener(this);
    // An ad type is reachable by message only when its handler is in this list.
    registerDealers<KivoSDK_AppLovin_Msg_maxAd_init, KivoSDK_AppLovin_Msg_maxAd_interstitial,
                    KivoSDK_AppLovin_Msg_maxAd_rewarded, KivoSDK_AppLovin_Msg_maxAd_banner,
                    KivoSDK_AppLovin_Msg_maxAd_mrec, KivoSDK_AppLovin_Msg_maxAd_closeMREC,
                    KivoSDK_AppLovin_Msg_maxAd_closeBanner,
                    KivoSDK_AppLovin_Msg_maxAd_showMediationDebugger>();
    return KivoSDK_ComponentBase::b_InitData();
}

void KivoSDK_AppLovin_Cp::Common_Protocol_Msg(const kivo::Notification& notification) {
    // Other common messages arrive here too, so both orders must match; a missing one compares
    // unequal and is ignored.
    if (notification.text("mainOrder") == "maxAd" && notification.text("subOrder") == "init") startInitSDK();
}

void KivoSDK_AppLovin_Cp::startInitSDK() {
    // A broadcast carries no reply object: success stays silent and a failure goes to the engine
    // as an SDK error.
    KivoSDK_AppLovin_Processor::initThirdSDK(
        [](const kivo::OptText&) {},
        [](int code, const kivo::OptText& failMsg) { KivoSDK::ShareInstance().onSDKError(code, failMsg); });
}
