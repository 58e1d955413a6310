#include "adapters/firebase/KivoSDK_Firebase_Cp.h"

#include "adapters/firebase/KivoSDK_Firebase_Msgs.h"
#include "adapters/firebase/KivoSDK_Firebase_Processor.h"
#include "core/KivoSDK.h"
#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_Res_Cp.h"
#include "core/listeners/KivoSDK_Common_Listener.h"

KIVO_REGISTER_CLASS(KivoSDK_Firebase_Cp)

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_Firebase_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 6, 13, 0, KivoSDK_Firebase_Tag);
}

bool KivoSDK_Firebase_Cp::b_adapterDependenceLibVersion() {
    return comAdapterDependenceLibVersion(
        {{KivoSDK_Common_Tag, "0.1.23.0"}, {KivoSDK_Resource_Tag, "0.6.20.0"}}, KivoSDK_Firebase_Tag);
}

bool KivoSDK_Firebase_Cp::b_InitData() {
    KivoSDK_Common_Listener::registerCommonListener(this);
    registerDealers<KivoSDK_Firebase_Msg_firebase_purchaseEvent, KivoSDK_Firebase_Msg_firebase_customEvent,
                    KivoSDK_Firebase_Msg_firebase_setUserId, KivoSDK_Firebase_Msg_firebase_setCustomKey,
                    KivoSDK_Firebase_Msg_firebase_customLog, KivoSDK_Firebase_Msg_firebase_customExc>();
    return KivoSDK_ComponentBase::b_InitData();
}

void KivoSDK_Firebase_Cp::Common_Protocol_Msg(const kivo::Notification& notification) {
    if (notification.text("mainOrder") == "firebase" && notification.text("subOrder") == "init")
        startInitSDK();
}

void KivoSDK_Firebase_Cp::startInitSDK() {
    KivoSDK_Firebase_Processor::initThirdSDK(
        [](const kivo::OptText&) {},
        [](int code, const kivo::OptText& failMsg) { KivoSDK::ShareInstance().onSDKError(code, failMsg); });
}
