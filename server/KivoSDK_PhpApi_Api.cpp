#include "server/KivoSDK_PhpApi_Api.h"

#include <array>
#include <string_view>

#include "server/KivoSDK_Heartbeat_Mgr.h"

namespace {

constexpr std::array<std::string_view, KivoSDK_PhpApi_Api::apiCount> kPaths = {
    "/api/common/heartbeat",                  // 0
    "/api/Ip",                                // 1
    "/api/user/login",                        // 2
    "/api/user/login/autoLogin",              // 3
    "/api/user/login/verify",                 // 4
    "/api/user/account/bind",                 // 5
    "/api/user/account/unBind",               // 6
    "/api/user/del",                          // 7
    "/api/user/del/close",                    // 8
    "/api/user/login/kivoServiceLogin",       // 9
    "/api/user/account/guestLogin",           // 10
    "/api/user/account/facebookLogin",        // 11
    "/api/user/account/gameCenterLogin",      // 12
    "/api/user/account/appleLogin",           // 13
    "/api/user/account/vkLogin",              // 14
    "/api/user/account/vkIdLogin",            // 15
    "/api/user/account/lineLogin",            // 16
    "/api/user/account/twitterLogin",         // 17
    "/api/user/account/qqLogin",              // 18
    "/api/user/account/wechatLogin",          // 19
    "/api/user/account/mobileLogin",          // 20
    "/api/user/account/kivoLogin",            // 21
    "/api/game_trace/heartbeat",              // 22
    "/api/game_trace/activate_report",        // 23
    "/api/game_trace/step_report",            // 24
    "/api/game_trace/err_report",             // 25
    "/api/game_trace/ad_cash",                // 26
    "/api/game_trace/sdk_step_report",        // 27
    "/api/recharge/create/getProduct",        // 28
    "/api/recharge/create/getSubProduct",     // 29
    "/api/recharge/create",                   // 30
    "/api/recharge/notify/apple",             // 31
    "/api/recharge/create/sub",               // 32
    "/api/recharge/SubNotify/apple",          // 33
    "/api/recharge/SubNotify/verifyRestore",  // 34
    "/api/translation/google",                // 35
    "/api/common/sms/sendLoginSmsCode",       // 36
    "/api/common/VerifyCode",                 // 37
};

}  // namespace

std::string KivoSDK_PhpApi_Api::getHttpApi(int32_t index) {
    if (index < 0 || index >= apiCount) return "";
    return std::string(kPaths[size_t(index)]);
}

std::string KivoSDK_PhpApi_Api::getHttpHeadUrlWithType(ESeviceType type) {
    return KivoSDK_Heartbeat_Mgr::shareInstance().getServerHeaderUrl(type);
}

std::string KivoSDK_PhpApi_Api::getHttpUrlWithServiceType(ESeviceType type, int32_t index) {
    return getHttpHeadUrlWithType(type) + getHttpApi(index);
}
