#include "core/system/KivoSDK_DeviceSys_Cp.h"

#include "core/routing/KivoSDK_MsgDispather.h"
#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "platform/foundation/Console.h"

KIVO_REGISTER_CLASS(KivoSDK_DeviceSys_Cp)

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_DeviceSys_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 2, 2, 0, KivoSDK_BasicLib_Tag);
}

bool KivoSDK_DeviceSys_Cp::b_InitData() {
    static const char* const kDealers[] = {
        "KivoSDK_BasicLib_Msg_sys_version",        "KivoSDK_BasicLib_Msg_sys_info",
        "KivoSDK_BasicLib_Msg_sys_appStore",       "KivoSDK_BasicLib_Msg_sys_vibrator",
        "KivoSDK_BasicLib_Msg_sys_kivoAdfrom",     "KivoSDK_BasicLib_Msg_kivo_initSDK",
        "KivoSDK_BasicLib_Msg_kivo_componentInfo", "KivoSDK_BasicLib_Msg_sys_appReview",
        "KivoSDK_BasicLib_Msg_sys_openUrl",        "KivoSDK_BasicLib_Msg_sys_appQuit",
        "KivoSDK_BasicLib_Msg_sys_share",          "KivoSDK_BasicLib_Msg_sys_openSettings",
        "KivoSDK_BasicLib_Msg_sys_updateIcon",     "KivoSDK_BasicLib_Msg_kivo_sdkTrace",
    };
    for (const char* name : kDealers) {
        auto dealer = kivo::ClassRegistry::shared().createAs<KivoSDK_MsgSubDealer_Protocol>(name);
        if (!dealer) {
            kivo::Console::log(std::string("KivoSDK_DeviceSys_Cp: no handler class ") + name);
            continue;
        }
        KivoSDK_MsgDispather::ShareInstance().regSubDealerWithSubDealer(dealer);
    }
    return KivoSDK_ComponentBase::b_InitData();
}
