/*
 * Ties the AppsFlyer client into the component's life cycle. Set-up registers the listeners and
 * the message handlers, the SDK initialisation step asks for the tracking permission, and the
 * client itself starts later, when Common_Protocol_Msg sees the appsflyer/init broadcast.
 */
#include "adapters/appsflyer/KivoSDK_Appsflyer_Cp.h"

#include "adapters/appsflyer/KivoSDK_Appsflyer_Msgs.h"
#include "adapters/appsflyer/KivoSDK_Appsflyer_Processor.h"
#include "core/KivoSDK.h"
#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_Res_Cp.h"
#include "core/listeners/KivoSDK_Common_Listener.h"

KIVO_REGISTER_CLASS(KivoSDK_Appsflyer_Cp)

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_Appsflyer_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 6, 12, 1, KivoSDK_Appsflyer_Tag);
}

bool KivoSDK_Appsflyer_Cp::b_adapterDependenceLibVersion() {
    return comAdapterDependenceLibVersion(
        {{KivoSDK_Common_Tag, "0.1.23.0"}, {KivoSDK_Resource_Tag, "0.6.20.0"}}, KivoSDK_Appsflyer_Tag);
}

bool KivoSDK_Appsflyer_Cp::b_InitData() {
    KivoSDK_Common_Listener::registerCommonListener(this);
    KivoSDK_Appsflyer_Processor::ShareInstance().initData();
    // A message class missing from this list is not registered by this component, even if
    // KIVO_REGISTER_CLASS names it.
    registerDealers<KivoSDK_Appsflyer_Msg_appsflyer_purchaseEvent,
                    KivoSDK_Appsflyer_Msg_appsflyer_customEvent, KivoSDK_Appsflyer_Msg_appsflyer_uid>();
    return KivoSDK_ComponentBase::b_InitData();
}

bool KivoSDK_Appsflyer_Cp::b_initSDK() {
    KivoSDK_Appsflyer_Processor::ATTSupport();
    // Does not wait for the player's answer to the permission request.
    return true;
}

void KivoSDK_Appsflyer_Cp::Common_Protocol_Msg(const kivo::Notification& notification) {
    // Both orders must match; other common messages pass by unused.
    if (notification.text("mainOrder") == "appsflyer" && notification.text("subOrder") == "init")
        startInitSDK();
}

void KivoSDK_Appsflyer_Cp::startInitSDK() {
    // The start comes from a broadcast and not from a request with a reply object, so success is
    // dropped.
    KivoSDK_Appsflyer_Processor::initThirdSDK(
        [](const kivo::OptText&) {},
        [](int code, const kivo::OptText& failMsg) { KivoSDK::ShareInstance().onSDKError(code, failMsg); });
}
