/*
 * Connects AIHelp customer support to the SDK's component life cycle. b_InitData registers the
 * message handlers, and b_initSDK starts the client through the processor. The component holds no
 * state of its own.
 */
#include "adapters/aihelp/KivoSDK_AIHelp_Cp.h"

#include "adapters/aihelp/KivoSDK_AIHelp_Msgs.h"
#include "adapters/aihelp/KivoSDK_AIHelp_Processor.h"
#include "core/KivoSDK.h"
#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_Res_Cp.h"

KIVO_REGISTER_CLASS(KivoSDK_AIHelp_Cp)

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_AIHelp_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 6, 6, 1, KivoSDK_AIHelp_Tag);
}

bool KivoSDK_AIHelp_Cp::b_adapterDependenceLibVersion() {
    return comAdapterDependenceLibVersion(
        {{KivoSDK_Common_Tag, "0.1.19.0"}, {KivoSDK_Resource_Tag, "0.6.18.0"}}, KivoSDK_AIHelp_Tag);
}

void KivoSDK_AIHelp_Cp::regSubDealer() {
    // A new "aihelp" message needs its class in this list as well as its own registration.
    registerDealers<KivoSDK_AIHelp_Msg_aihelp_setUserInfo, KivoSDK_AIHelp_Msg_aihelp_cleanUserInfo,
                    KivoSDK_AIHelp_Msg_aihelp_showRPA, KivoSDK_AIHelp_Msg_aihelp_updateLan>();
}

bool KivoSDK_AIHelp_Cp::b_InitData() {
    regSubDealer();
    return KivoSDK_ComponentBase::b_InitData();
}

bool KivoSDK_AIHelp_Cp::b_initSDK() {
    // This callback hears only missing configuration; a failure the client reports later reaches
    // onSDKError from the processor itself.
    KivoSDK_AIHelp_Processor::initThirdSDK(
        nullptr, [](int code, const kivo::OptText& msg) { KivoSDK::ShareInstance().onSDKError(code, msg); });
    return true;
}
