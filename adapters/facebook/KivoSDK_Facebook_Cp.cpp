#include "adapters/facebook/KivoSDK_Facebook_Cp.h"

#include "adapters/facebook/KivoSDK_Facebook_Msgs.h"
#include "adapters/facebook/KivoSDK_Facebook_Processor.h"
#include "core/KivoSDK.h"
#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_Res_Cp.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Listener.h"

KIVO_REGISTER_CLASS(KivoSDK_Facebook_Cp)

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_Facebook_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 2, 13, 0, KivoSDK_Facebook_Tag);
}

bool KivoSDK_Facebook_Cp::b_adapterDependenceLibVersion() {
    return comAdapterDependenceLibVersion(
        {{KivoSDK_Common_Tag, "0.1.23.0"}, {KivoSDK_Resource_Tag, "0.6.20.0"}}, KivoSDK_Facebook_Tag);
}

bool KivoSDK_Facebook_Cp::b_InitData() {
    KivoSDK_AppLifeCycle_Listener::registerAppLifeCycleListener(this);
    KivoSDK_AppLifeCycle_Listener::registerAppDelegateListener(this);
    registerDealers<KivoSDK_FacebookLogin_Msg_facebook_userInfo, KivoSDK_Facebook_Msg_facebook_purchaseEvent,
                    KivoSDK_Facebook_Msg_facebook_customEvent, KivoSDK_Facebook_Msg_facebook_shareImg,
                    KivoSDK_Facebook_Msg_facebook_shareLink>();
    return KivoSDK_ComponentBase::b_InitData();
}

void KivoSDK_Facebook_Cp::didFinishLaunching(const kivo::Notification& notification) {
    KivoSDK_Facebook_Processor::initFacebookSDK(
        notification, nullptr,
        [](int code, const kivo::OptText& msg) { KivoSDK::ShareInstance().onSDKError(code, msg); });
}

void KivoSDK_Facebook_Cp::onOpenURL(const kivo::Notification& notification) {
    KivoSDK_Facebook_Processor::processOpenURL(notification);
}
