#include "server/KivoSDK_Account_Msgs.h"

#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "server/BackendRequest.h"
#include "server/KivoSDK_AccountLogin_Tool.h"

using kivo::Json;
using kivo::OptText;

KIVO_REGISTER_CLASS(KivoSDK_Account_Msg_apple_login)
KIVO_REGISTER_CLASS(KivoSDK_Account_Msg_facebook_login)
KIVO_REGISTER_CLASS(KivoSDK_Account_Msg_gamecenter_login)
KIVO_REGISTER_CLASS(KivoSDK_Account_Msg_guest_login)
KIVO_REGISTER_CLASS(KivoSDK_Account_Msg_line_login)
KIVO_REGISTER_CLASS(KivoSDK_Account_Msg_kivo_login)
KIVO_REGISTER_CLASS(KivoSDK_Account_Msg_mobile_login)
KIVO_REGISTER_CLASS(KivoSDK_Account_Msg_qq_login)
KIVO_REGISTER_CLASS(KivoSDK_Account_Msg_twitter_login)
KIVO_REGISTER_CLASS(KivoSDK_Account_Msg_vk_login)
KIVO_REGISTER_CLASS(KivoSDK_Account_Msg_wx_login)

namespace kivo {

void AccountLoginDealer::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                               const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    KivoSDK_AccountLogin_Tool::requestAccountTokenWithAccountLoginType(apiIndex(*args), *args, commiter);
}

int32_t AccountLoginDealer::apiIndex(const Json&) const {
    return api_;
}

}  // namespace kivo

void KivoSDK_Account_Msg_guest_login::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                            const kivo::CommiterPtr& commiter) {
    Json params = {{"imei", KivoSDK_Tool_SysInfo::getUUID()}};
    KivoSDK_AccountLogin_Tool::requestAccountTokenWithAccountLoginType(apiIndex(params), params, commiter);
}

int32_t KivoSDK_Account_Msg_vk_login::apiIndex(const Json& args) const {
    // Blank means absent, null, or a text of spaces, tabs and line breaks only.
    const Json* idToken = kivo::member(args, "id_token");
    bool blank = true;
    if (idToken && !idToken->is_null()) {
        if (idToken->is_string()) {
            blank = idToken->get_ref<const std::string&>().find_first_not_of(" \t\r\n") == std::string::npos;
        } else {
            blank = false;
        }
    }
    return blank ? kVkLoginApi : kVkIdLoginApi;
}
