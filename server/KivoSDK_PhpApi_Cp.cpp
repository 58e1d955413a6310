#include "server/KivoSDK_PhpApi_Cp.h"

#include "core/KivoSDK.h"
#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_Res_Cp.h"
#include "core/tools/Values.h"
#include "server/KivoSDK_Account_Msgs.h"
#include "server/KivoSDK_Heartbeat_Mgr.h"
#include "server/KivoSDK_Order_Msgs.h"
#include "server/KivoSDK_PhpApi_Msgs.h"
#include "server/KivoSDK_PhpApi_Network_Monitor.h"
#include "server/KivoSDK_Server_IP.h"
#include "server/KivoSDK_Server_TimeStamp.h"
#include "server/KivoSDK_User_Msgs.h"
#include "server/trace/KivoSDK_Event_Msgs.h"
#include "server/trace/KivoSDK_Event_internal_processor.h"

KIVO_REGISTER_CLASS(KivoSDK_PhpApi_Cp)

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_PhpApi_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 4, 16, 0, KivoSDK_PhpApi_Tag);
}

bool KivoSDK_PhpApi_Cp::b_adapterDependenceLibVersion() {
    return comAdapterDependenceLibVersion(
        {{KivoSDK_Common_Tag, "0.1.23.0"}, {KivoSDK_Resource_Tag, "0.6.20.0"}}, KivoSDK_PhpApi_Tag);
}

bool KivoSDK_PhpApi_Cp::b_InitData() {
    auto& monitor = KivoSDK_PhpApi_Network_Monitor::shareInstance();
    monitor.initData();
    KivoSDK_Heartbeat_Mgr::shareInstance().initData();
    KivoSDK_Server_TimeStamp::shareInstance().initData();
    KivoSDK_Server_IP::shareInstance().initData();

    monitor.startReachability(kReachabilityHost);
    // Changes arrive on the main thread, the first one just after the monitor starts.
    monitor.setO_networkChangeBlock([](int64_t, int64_t newStatus) {
        KivoSDK::ShareInstance().sendMsgToEngine(std::string("net"), std::string("status"),
                                                 kivo::decimal(newStatus));
    });
    // The SDK step reporter and the failed-report queue; events posted before this are not reported.
    KivoSDK_Event_internal_processor::shareInstance().initData();

    regSubDealer();
    return KivoSDK_ComponentBase::b_InitData();
}

void KivoSDK_PhpApi_Cp::regSubDealer() {
    registerDealers<
        KivoSDK_PhpApi_Msg_net_info, KivoSDK_PhpApi_Msg_net_ip, KivoSDK_PhpApi_Msg_translation_google,
        KivoSDK_Account_Msg_gamecenter_login, KivoSDK_Account_Msg_facebook_login,
        KivoSDK_Account_Msg_guest_login, KivoSDK_Account_Msg_apple_login, KivoSDK_Account_Msg_vk_login,
        KivoSDK_Account_Msg_twitter_login, KivoSDK_Account_Msg_line_login, KivoSDK_Account_Msg_qq_login,
        KivoSDK_Account_Msg_wx_login, KivoSDK_Account_Msg_mobile_login, KivoSDK_Account_Msg_kivo_login,
        KivoSDK_Login_Msg_user_login, KivoSDK_Login_Msg_user_autoLogin, KivoSDK_Login_Msg_user_tokenVerify,
        KivoSDK_Login_Msg_user_closeDel, KivoSDK_Login_Msg_user_del, KivoSDK_AccountBind_Msg_account_bind,
        KivoSDK_AccountBind_Msg_account_unBind, KivoSDK_Login_Msg_user_kivoServiceLogin,
        KivoSDK_Event_Msg_trace_gameActivate, KivoSDK_Event_Msg_trace_gameStep,
        KivoSDK_Event_Msg_trace_gameErr, KivoSDK_Event_Msg_trace_gameAd,
        KivoSDK_Event_Msg_trace_reReportEnable, KivoSDK_Order_Msg_order_getProduct,
        KivoSDK_Order_Msg_order_createOrder, KivoSDK_order_Msg_orderVerify_apple,
        KivoSDK_Order_Msg_order_verifyRestore, KivoSDK_Mobile_Msg_mobile_verifyCode,
        KivoSDK_Mobile_Msg_mobile_imgCode, KivoSDK_Mobile_Msg_mobile_verifyCodeByImgCode,
        KivoSDK_order_Msg_subOrderVerify_apple, KivoSDK_Order_Msg_order_createSubOrder,
        KivoSDK_Order_Msg_order_getSubProduct>();
}
