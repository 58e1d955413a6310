/*
 * Plugs VK into the component framework: it reports the component's version, checks the adapter
 * versions it depends on, registers the two vk messages and starts the client through
 * KivoSDK_VK_Processor. The component keeps no state of its own; the started flag and the pending
 * login live in the processor.
 */
#include "adapters/vk/KivoSDK_VK_Cp.h"

#include "adapters/vk/KivoSDK_VK_Msgs.h"
#include "adapters/vk/KivoSDK_VK_Processor.h"
#include "core/KivoSDK.h"
#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_Res_Cp.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Listener.h"
#include "core/routing/KivoSDK_MsgDispather.h"

KIVO_REGISTER_CLASS(KivoSDK_VK_Cp)

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_VK_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 4, 12, 0, KivoSDK_VK_Tag);
}

bool KivoSDK_VK_Cp::b_adapterDependenceLibVersion() {
    return comAdapterDependenceLibVersion(
        {{KivoSDK_Common_Tag, "0.1.19.0"}, {KivoSDK_Resource_Tag, "0.6.18.0"}}, KivoSDK_VK_Tag);
}

bool KivoSDK_VK_Cp::b_InitData() {
    // Without the delegate registration onOpenURL would not hear of the URL that brings the player
    // back from VK.
    KivoSDK_AppLifeCycle_Listener::registerAppLifeCycleListener(this);
    KivoSDK_AppLifeCycle_Listener::registerAppDelegateListener(this);
    auto& dispatcher = KivoSDK_MsgDispather::ShareInstance();
    dispatcher.regSubDealerWithSubDealer(std::make_shared<KivoSDK_VK_Msg_vk_userInfo>());
    dispatcher.regSubDealerWithSubDealer(std::make_shared<KivoSDK_VK_Msg_vk_share>());
    return KivoSDK_ComponentBase::b_InitData();
}

bool KivoSDK_VK_Cp::b_initSDK() {
    // The success text is dropped, so a fresh start and a repeated one look alike here.
    KivoSDK_VK_Processor::initThirdSDK(
        [](const kivo::OptText&) {},
        [](int code, const kivo::OptText& msg) { KivoSDK::ShareInstance().onSDKError(code, msg); });
    return true;
}

void KivoSDK_VK_Cp::onOpenURL(const kivo::Notification& notification) {
    KivoSDK_VK_Processor::processOpenURL(notification);
}
