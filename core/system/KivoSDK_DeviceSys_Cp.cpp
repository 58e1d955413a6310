/*
 * Defines the component that brings the system message handlers into the SDK: it states its
 * version under the library tag, registers the handler classes and then continues with the base
 * initialisation.
 */
#include "core/system/KivoSDK_DeviceSys_Cp.h"

#include "core/system/KivoSDK_BasicLib_Msgs.h"

KIVO_REGISTER_CLASS(KivoSDK_DeviceSys_Cp)

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_DeviceSys_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 2, 2, 0, KivoSDK_BasicLib_Tag);
}

bool KivoSDK_DeviceSys_Cp::b_InitData() {
    registerDealers<KivoSDK_BasicLib_Msg_sys_version, KivoSDK_BasicLib_Msg_sys_info,
                    KivoSDK_BasicLib_Msg_sys_appStore, KivoSDK_BasicLib_Msg_sys_vibrator,
                    KivoSDK_BasicLib_Msg_sys_kivoAdfrom, KivoSDK_BasicLib_Msg_kivo_initSDK,
                    KivoSDK_BasicLib_Msg_kivo_componentInfo, KivoSDK_BasicLib_Msg_sys_appReview,
                    KivoSDK_BasicLib_Msg_sys_openUrl, KivoSDK_BasicLib_Msg_sys_appQuit,
                    KivoSDK_BasicLib_Msg_sys_share, KivoSDK_BasicLib_Msg_sys_openSettings,
                    KivoSDK_BasicLib_Msg_sys_updateIcon, KivoSDK_BasicLib_Msg_kivo_sdkTrace>();
    // Runs after the handlers are registered, and its result is passed on as this component's own.
    return KivoSDK_ComponentBase::b_InitData();
}
