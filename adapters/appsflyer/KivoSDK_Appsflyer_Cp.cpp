#include "adapters/appsflyer/KivoSDK_Appsflyer_Cp.h"

#include "adapters/appsflyer/KivoSDK_Appsflyer_Processor.h"
#include "core/KivoSDK.h"
#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_Res_Cp.h"
#include "core/listeners/KivoSDK_Common_Listener.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "platform/foundation/Console.h"

KIVO_REGISTER_CLASS(KivoSDK_Appsflyer_Cp)

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_Appsflyer_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 6, 12, 1, KivoSDK_Appsflyer_Tag);
}

bool KivoSDK_Appsflyer_Cp::b_adapterDependenceLibVersion() {
    return comAdapterDependenceLibVersion(
        {{KivoSDK_Common_Tag, "0.1.23.0"}, {KivoSDK_Resource_Tag, "0.6.20.0"}}, KivoSDK_Appsflyer_Tag);
}

const std::vector<std::string>& KivoSDK_Appsflyer_Cp::dealerClassNames() {
    static const std::vector<std::string> names = {
        "KivoSDK_Appsflyer_Msg_appsflyer_purchaseEvent",
        "KivoSDK_Appsflyer_Msg_appsflyer_customEvent",
        "KivoSDK_Appsflyer_Msg_appsflyer_uid",
    };
    return names;
}

bool KivoSDK_Appsflyer_Cp::b_InitData() {
    KivoSDK_Common_Listener::registerCommonListener(this);
    KivoSDK_Appsflyer_Processor::ShareInstance().initData();
    for (const std::string& name : dealerClassNames()) {
        auto dealer = kivo::ClassRegistry::shared().createAs<KivoSDK_MsgSubDealer_Protocol>(name);
        if (!dealer) {
            kivo::Console::log("KivoSDK_Appsflyer_Cp: no handler class " + name);
            continue;
        }
        KivoSDK_MsgDispather::ShareInstance().regSubDealerWithSubDealer(dealer);
    }
    return KivoSDK_ComponentBase::b_InitData();
}

bool KivoSDK_Appsflyer_Cp::b_initSDK() {
    KivoSDK_Appsflyer_Processor::ATTSupport();
    return true;
}

void KivoSDK_Appsflyer_Cp::Common_Protocol_Msg(const kivo::Notification& notification) {
    if (notification.text("mainOrder") == "appsflyer" && notification.text("subOrder") == "init")
        startInitSDK();
}

void KivoSDK_Appsflyer_Cp::startInitSDK() {
    KivoSDK_Appsflyer_Processor::initThirdSDK(
        [](const kivo::OptText&) {},
        [](int code, const kivo::OptText& failMsg) { KivoSDK::ShareInstance().onSDKError(code, failMsg); });
}
