#include "tools/sandbox/ApiTable.h"

namespace kivo::sandbox {

const std::vector<ApiPath>& apiTable() {
    static const std::vector<ApiPath> table = {
        {0, "/api/common/heartbeat", Service::Login},
        {1, "/api/Ip", Service::Tool},
        {2, "/api/user/login", Service::Login},
        {3, "/api/user/login/autoLogin", Service::Login},
        {4, "/api/user/login/verify", Service::Login},
        {5, "/api/user/account/bind", Service::Login},
        {6, "/api/user/account/unBind", Service::Login},
        {7, "/api/user/del", Service::Login},
        {8, "/api/user/del/close", Service::Login},
        {9, "/api/user/login/kivoServiceLogin", Service::Login},
        {10, "/api/user/account/guestLogin", Service::Login},
        {11, "/api/user/account/facebookLogin", Service::Login},
        {12, "/api/user/account/gameCenterLogin", Service::Login},
        {13, "/api/user/account/appleLogin", Service::Login},
        {14, "/api/user/account/vkLogin", Service::Login},
        {15, "/api/user/account/vkIdLogin", Service::Login},
        {16, "/api/user/account/lineLogin", Service::Login},
        {17, "/api/user/account/twitterLogin", Service::Login},
        {18, "/api/user/account/qqLogin", Service::Login},
        {19, "/api/user/account/wechatLogin", Service::Login},
        {20, "/api/user/account/mobileLogin", Service::Login},
        {21, "/api/user/account/kivoLogin", Service::Login},
        {22, "/api/game_trace/heartbeat", Service::Trace},
        {23, "/api/game_trace/activate_report", Service::Trace},
        {24, "/api/game_trace/step_report", Service::Trace},
        {25, "/api/game_trace/err_report", Service::Trace},
        {26, "/api/game_trace/ad_cash", Service::Trace},
        {27, "/api/game_trace/sdk_step_report", Service::Trace},
        {28, "/api/recharge/create/getProduct", Service::Pay},
        {29, "/api/recharge/create/getSubProduct", Service::Pay},
        {30, "/api/recharge/create", Service::Pay},
        {31, "/api/recharge/notify/apple", Service::Pay},
        {32, "/api/recharge/create/sub", Service::Pay},
        {33, "/api/recharge/SubNotify/apple", Service::Pay},
        {34, "/api/recharge/SubNotify/verifyRestore", Service::Pay},
        {35, "/api/translation/google", Service::Tool},
        {36, "/api/common/sms/sendLoginSmsCode", Service::Login},
        {37, "/api/common/VerifyCode", Service::Login},
    };
    return table;
}

const ApiPath* findApi(std::string_view path) {
    for (const ApiPath& api : apiTable()) {
        if (api.path == path) return &api;
    }
    return nullptr;
}

std::vector<SignKind> signKindsFor(const ApiPath& api) {
    if (api.index == 0) return {SignKind::LoginPay, SignKind::Tool};
    switch (api.service) {
        case Service::Login:
        case Service::Pay:
            return {SignKind::LoginPay};
        case Service::Tool:
            return {SignKind::Tool};
        case Service::Trace:
            return {SignKind::Trace};
    }
    return {};
}

int successCode(Service service) {
    return service == Service::Trace ? 1 : 200;
}

std::string_view serviceName(Service service) {
    switch (service) {
        case Service::Login:
            return "login";
        case Service::Pay:
            return "pay";
        case Service::Tool:
            return "tool";
        case Service::Trace:
            return "trace";
    }
    return "";
}

}  // namespace kivo::sandbox
