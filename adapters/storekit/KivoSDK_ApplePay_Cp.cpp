#include "adapters/storekit/KivoSDK_ApplePay_Cp.h"

#include "adapters/storekit/KivoSDK_ApplePay_Check_UnFinishOrder.h"
#include "adapters/storekit/KivoSDK_ApplePay_Msgs.h"
#include "adapters/storekit/KivoSDK_ApplePay_Processor.h"
#include "core/KivoSDK.h"
#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_Res_Cp.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Listener.h"

KIVO_REGISTER_CLASS(KivoSDK_ApplePay_Cp)

bool KivoSDK_ApplePay_Cp::b_InitData() {
    KivoSDK_AppLifeCycle_Listener::registerAppLifeCycleListener(this);
    KivoSDK_AppLifeCycle_Listener::registerAppDelegateListener(this);
    KivoSDK_ApplePay_Processor::shareInstance().setO_purchaseProcessBlock(
        [](int code, const kivo::OptText& msg) {
            KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(code, msg);
        });
    regSubDealer();
    return KivoSDK_ComponentBase::b_InitData();
}

void KivoSDK_ApplePay_Cp::regSubDealer() {
    registerDealers<
        KivoSDK_ApplePay_Msg_applePay_inAppPurchases, KivoSDK_ApplePay_Msg_applePay_finishTransaction,
        KivoSDK_ApplePay_Msg_applePay_leakOrder, KivoSDK_ApplePay_Msg_applePay_localProduct,
        KivoSDK_ApplePay_Msg_applePay_subPurchases, KivoSDK_ApplePay_Msg_applePay_transactionInfo,
        KivoSDK_ApplePay_Msg_applePay_transactionId, KivoSDK_ApplePay_Msg_applePay_localSubProduct>();
}

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_ApplePay_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 3, 8, 1, KivoSDK_ApplePay_Tag);
}

bool KivoSDK_ApplePay_Cp::b_adapterDependenceLibVersion() {
    return comAdapterDependenceLibVersion(
        {{KivoSDK_Common_Tag, "0.1.19.0"}, {KivoSDK_Resource_Tag, "0.6.18.0"}}, KivoSDK_ApplePay_Tag);
}

void KivoSDK_ApplePay_Cp::didFinishLaunching(const kivo::Notification&) {
    KivoSDK_ApplePay_Processor::shareInstance().applePayAddTransactionObserver(true);
    KivoSDK_ApplePay_Check_UnFinishOrder::shareInstance().checkUnFinishOrder();
}

void KivoSDK_ApplePay_Cp::didEnterBackground(const kivo::Notification&) {
    KivoSDK_ApplePay_Processor::shareInstance().retryUnarchived();
}

void KivoSDK_ApplePay_Cp::willTerminate(const kivo::Notification&) {
    KivoSDK_ApplePay_Processor::shareInstance().retryUnarchived();
}
