/*
 * Registers the handler for apple/userInfo during data initialisation and states the component's
 * version and the library versions it goes with.
 */
#include "adapters/apple/KivoSDK_AppleLogin_Cp.h"

#include "adapters/apple/KivoSDK_AppleLogin_Msg_apple_userInfo.h"
#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_Res_Cp.h"
#include "core/routing/KivoSDK_MsgDispather.h"

KIVO_REGISTER_CLASS(KivoSDK_AppleLogin_Cp)

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_AppleLogin_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 2, 5, 0, KivoSDK_AppleLogin_Tag);
}

bool KivoSDK_AppleLogin_Cp::b_adapterDependenceLibVersion() {
    return comAdapterDependenceLibVersion(
        {{KivoSDK_Common_Tag, "0.1.19.0"}, {KivoSDK_Resource_Tag, "0.6.18.0"}}, KivoSDK_AppleLogin_Tag);
}

bool KivoSDK_AppleLogin_Cp::b_InitData() {
    // The handler must be owned by a shared_ptr, because it passes weak_from_this() to the
    // platform as its delegate.
    KivoSDK_MsgDispather::ShareInstance().regSubDealerWithSubDealer(
        std::make_shared<KivoSDK_AppleLogin_Msg_apple_userInfo>());
    return KivoSDK_ComponentBase::b_InitData();
}
