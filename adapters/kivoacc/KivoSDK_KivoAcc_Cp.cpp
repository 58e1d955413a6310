/*
 * Plugs the account centre login into the SDK. Start-up creates the processor, subscribes to app
 * events and registers the kivoacc/userInfo handler. That handler starts a login, and onOpenURL
 * later delivers the address that finishes it, so both go through the one shared processor.
 */
#include "adapters/kivoacc/KivoSDK_KivoAcc_Cp.h"

#include "adapters/kivoacc/KivoSDK_KivoAcc_Msg_kivoacc_userInfo.h"
#include "adapters/kivoacc/KivoSDK_KivoAcc_Processor.h"
#include "core/KivoSDK.h"
#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_ComponentTags.h"
#include "core/components/KivoSDK_Res_Cp.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Listener.h"
#include "core/routing/KivoSDK_MsgDispather.h"

KIVO_REGISTER_CLASS(KivoSDK_KivoAcc_Cp)

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_KivoAcc_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 1, 4, 0, KivoSDK_KivoAcc_Tag);
}

bool KivoSDK_KivoAcc_Cp::b_adapterDependenceLibVersion() {
    return comAdapterDependenceLibVersion({{KivoSDK_Common_Tag, "0.1.19.0"},
                                           {KivoSDK_Resource_Tag, "0.6.18.0"},
                                           {KivoSDK_WebView_Tag, "0.1.3.0"}},
                                          KivoSDK_KivoAcc_Tag);
}

bool KivoSDK_KivoAcc_Cp::b_InitData() {
    KivoSDK_KivoAcc_Processor::shareInstance();
    KivoSDK_AppLifeCycle_Listener::registerAppLifeCycleListener(this);
    KivoSDK_AppLifeCycle_Listener::registerAppDelegateListener(this);
    KivoSDK_MsgDispather::ShareInstance().regSubDealerWithSubDealer(
        std::make_shared<KivoSDK_KivoAcc_Msg_kivoacc_userInfo>());
    return KivoSDK_ComponentBase::b_InitData();
}

// Returns true even when the configuration is incomplete: the failure is reported through
// onSDKError with 40701, and userInfo requests are then answered with 40702.
bool KivoSDK_KivoAcc_Cp::b_initSDK() {
    KivoSDK_KivoAcc_Processor::initThirdSDK({}, [](int code, const kivo::OptText& failMsg) {
        KivoSDK::ShareInstance().onSDKError(code, failMsg);
    });
    return true;
}

void KivoSDK_KivoAcc_Cp::onOpenURL(const kivo::Notification& notification) {
    // Opened URLs are passed on unfiltered; the processor ignores those without its result marker.
    KivoSDK_KivoAcc_Processor::shareInstance().processOpenURL(notification);
}
