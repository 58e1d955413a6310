/*
 * Gives the component its version, names the versions of the components it depends on, and puts
 * its message handlers into the dispatcher. The handlers are looked up by class name in the shared
 * class registry, so this code includes none of their headers and relies on each one registering
 * itself under the listed name.
 */
#include "business/KivoSDK_Business_Cp.h"

#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_Res_Cp.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"

KIVO_REGISTER_CLASS(KivoSDK_Business_Cp)

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_Business_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 1, 0, 0, KivoSDK_Business_Tag);
}

bool KivoSDK_Business_Cp::b_adapterDependenceLibVersion() {
    return comAdapterDependenceLibVersion(
        {{KivoSDK_Common_Tag, "0.1.22.0"}, {KivoSDK_Resource_Tag, "0.6.20.0"}}, KivoSDK_Business_Tag);
}

bool KivoSDK_Business_Cp::b_InitData() {
    // In registration order; a flow whose handler is not built into this program is left out.
    static const char* const kDealers[] = {
        "KivoSDK_Business_Msg_kivo_userLogin",
        "KivoSDK_Business_Msg_kivo_userBind",
        "KivoSDK_Business_Msg_kivo_userDel",
        "KivoSDK_Business_Msg_kivo_localProduct",
        "KivoSDK_Business_Msg_kivo_pay",
        "KivoSDK_Business_Msg_kivo_localSubProduct",
        "KivoSDK_Business_Msg_kivo_subPay",
        "KivoSDK_Business_Msg_kivo_thirdCustomEvent",
        "KivoSDK_Business_Msg_kivo_thirdPurchaseEvent",
        "KivoSDK_Business_Msg_kivo_transactionId",
        "KivoSDK_Business_Msg_kivo_restorePay",
        "KivoSDK_Business_Msg_kivo_appReview",
        "KivoSDK_Business_Msg_kivo_accountLogin",
        "KivoSDK_Business_Msg_kivo_thirdUserInfo",
        "KivoSDK_Business_Msg_kivo_thirdUserInfoFromCache",
    };
    auto& registry = kivo::ClassRegistry::shared();
    for (const char* name : kDealers) {
        // An unknown name is skipped without an error, so a misspelt entry or a renamed handler
        // class shows up only as a message nobody here handles.
        if (!registry.contains(name)) continue;
        // A null result is passed over as well, so the dispatcher is given only objects that were
        // really created.
        if (auto dealer = registry.createAs<KivoSDK_MsgSubDealer_Protocol>(name)) {
            KivoSDK_MsgDispather::ShareInstance().regSubDealerWithSubDealer(dealer);
        }
    }
    // The base initialisation runs after the handlers are registered, and its result alone decides
    // what is returned; skipped handlers do not turn it into false.
    return KivoSDK_ComponentBase::b_InitData();
}
