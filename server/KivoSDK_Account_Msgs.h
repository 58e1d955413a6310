#pragma once

#include <cstdint>
#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"
#include "platform/foundation/Json.h"

// The "accountLogin" handlers, one per login provider. Each hands the provider's identity (the
// argument object, unchanged) to KivoSDK_AccountLogin_Tool on its API; the server component creates
// them by class name.

namespace kivo {

class AccountLoginDealer : public KivoSDK_MsgSubDealer_Protocol {
public:
    static constexpr const char* kMainOrder = "accountLogin";

    std::string p_getMainOrderStr() override { return kMainOrder; }
    std::string p_getSubOrderStr() override { return subOrder_; }
    // Reads the argument object (10101 when it is not one) and requests on apiIndex of it.
    void p_dealMsgWithSubOrder(const OptText& subOrder, const OptText& msg,
                               const CommiterPtr& commiter) override;

    // The API a login with these arguments goes to.
    virtual int32_t apiIndex(const Json& args) const;

protected:
    AccountLoginDealer(std::string subOrder, int32_t api) : subOrder_(std::move(subOrder)), api_(api) {}

private:
    const std::string subOrder_;
    const int32_t api_;
};

}  // namespace kivo

#define KIVO_ACCOUNT_LOGIN_DEALER(T, subOrder, api)     \
    class T : public kivo::AccountLoginDealer {         \
        KIVO_DECLARE_CLASS(T, kivo::AccountLoginDealer) \
        T() : AccountLoginDealer(subOrder, api) {}      \
    };

KIVO_ACCOUNT_LOGIN_DEALER(KivoSDK_Account_Msg_apple_login, "apple", 13)
KIVO_ACCOUNT_LOGIN_DEALER(KivoSDK_Account_Msg_facebook_login, "facebook", 11)
KIVO_ACCOUNT_LOGIN_DEALER(KivoSDK_Account_Msg_gamecenter_login, "gamecenter", 12)
KIVO_ACCOUNT_LOGIN_DEALER(KivoSDK_Account_Msg_line_login, "line", 16)
KIVO_ACCOUNT_LOGIN_DEALER(KivoSDK_Account_Msg_kivo_login, "kivoacc", 21)
KIVO_ACCOUNT_LOGIN_DEALER(KivoSDK_Account_Msg_mobile_login, "mobile", 20)
KIVO_ACCOUNT_LOGIN_DEALER(KivoSDK_Account_Msg_qq_login, "qq", 18)
KIVO_ACCOUNT_LOGIN_DEALER(KivoSDK_Account_Msg_twitter_login, "twitter", 17)
KIVO_ACCOUNT_LOGIN_DEALER(KivoSDK_Account_Msg_wx_login, "wx", 19)

#undef KIVO_ACCOUNT_LOGIN_DEALER

// accountLogin/guest: the device account, {"imei": the device id}; the argument text is not read.
class KivoSDK_Account_Msg_guest_login : public kivo::AccountLoginDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Account_Msg_guest_login, kivo::AccountLoginDealer)
    KivoSDK_Account_Msg_guest_login() : AccountLoginDealer("guest", 10) {}
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// accountLogin/vk: the VK ID login when the arguments carry an "id_token", the older one otherwise.
class KivoSDK_Account_Msg_vk_login : public kivo::AccountLoginDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Account_Msg_vk_login, kivo::AccountLoginDealer)
    KivoSDK_Account_Msg_vk_login() : AccountLoginDealer("vk", 14) {}
    int32_t apiIndex(const kivo::Json& args) const override;

    static constexpr int32_t kVkLoginApi = 14;
    static constexpr int32_t kVkIdLoginApi = 15;
};
