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
    // Reads the argument object (10101 when it is not one) and requests on apiIndex of it.
    void p_dealMsgWithSubOrder(const OptText& subOrder, const OptText& msg,
                               const CommiterPtr& commiter) override;

    // The API a login with these arguments goes to.
    virtual int32_t apiIndex(const Json& args) const;

protected:
    explicit AccountLoginDealer(int32_t api) : api_(api) {}

private:
    const int32_t api_;
};

}  // namespace kivo

// accountLogin/<provider>: the provider's identity goes unchanged to the provider's API.
class KivoSDK_Account_Msg_apple_login : public kivo::AccountLoginDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Account_Msg_apple_login, kivo::AccountLoginDealer)
    KivoSDK_Account_Msg_apple_login() : AccountLoginDealer(13) {}
    std::string p_getMainOrderStr() override { return "accountLogin"; }
    std::string p_getSubOrderStr() override { return "apple"; }
};

class KivoSDK_Account_Msg_facebook_login : public kivo::AccountLoginDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Account_Msg_facebook_login, kivo::AccountLoginDealer)
    KivoSDK_Account_Msg_facebook_login() : AccountLoginDealer(11) {}
    std::string p_getMainOrderStr() override { return "accountLogin"; }
    std::string p_getSubOrderStr() override { return "facebook"; }
};

class KivoSDK_Account_Msg_gamecenter_login : public kivo::AccountLoginDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Account_Msg_gamecenter_login, kivo::AccountLoginDealer)
    KivoSDK_Account_Msg_gamecenter_login() : AccountLoginDealer(12) {}
    std::string p_getMainOrderStr() override { return "accountLogin"; }
    std::string p_getSubOrderStr() override { return "gamecenter"; }
};

class KivoSDK_Account_Msg_line_login : public kivo::AccountLoginDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Account_Msg_line_login, kivo::AccountLoginDealer)
    KivoSDK_Account_Msg_line_login() : AccountLoginDealer(16) {}
    std::string p_getMainOrderStr() override { return "accountLogin"; }
    std::string p_getSubOrderStr() override { return "line"; }
};

class KivoSDK_Account_Msg_kivo_login : public kivo::AccountLoginDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Account_Msg_kivo_login, kivo::AccountLoginDealer)
    KivoSDK_Account_Msg_kivo_login() : AccountLoginDealer(21) {}
    std::string p_getMainOrderStr() override { return "accountLogin"; }
    std::string p_getSubOrderStr() override { return "kivoacc"; }
};

class KivoSDK_Account_Msg_mobile_login : public kivo::AccountLoginDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Account_Msg_mobile_login, kivo::AccountLoginDealer)
    KivoSDK_Account_Msg_mobile_login() : AccountLoginDealer(20) {}
    std::string p_getMainOrderStr() override { return "accountLogin"; }
    std::string p_getSubOrderStr() override { return "mobile"; }
};

class KivoSDK_Account_Msg_qq_login : public kivo::AccountLoginDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Account_Msg_qq_login, kivo::AccountLoginDealer)
    KivoSDK_Account_Msg_qq_login() : AccountLoginDealer(18) {}
    std::string p_getMainOrderStr() override { return "accountLogin"; }
    std::string p_getSubOrderStr() override { return "qq"; }
};

class KivoSDK_Account_Msg_twitter_login : public kivo::AccountLoginDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Account_Msg_twitter_login, kivo::AccountLoginDealer)
    KivoSDK_Account_Msg_twitter_login() : AccountLoginDealer(17) {}
    std::string p_getMainOrderStr() override { return "accountLogin"; }
    std::string p_getSubOrderStr() override { return "twitter"; }
};

class KivoSDK_Account_Msg_wx_login : public kivo::AccountLoginDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Account_Msg_wx_login, kivo::AccountLoginDealer)
    KivoSDK_Account_Msg_wx_login() : AccountLoginDealer(19) {}
    std::string p_getMainOrderStr() override { return "accountLogin"; }
    std::string p_getSubOrderStr() override { return "wx"; }
};

// accountLogin/guest: the device account, {"imei": the device id}; the argument text is not read.
class KivoSDK_Account_Msg_guest_login : public kivo::AccountLoginDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Account_Msg_guest_login, kivo::AccountLoginDealer)
    KivoSDK_Account_Msg_guest_login() : AccountLoginDealer(10) {}
    std::string p_getMainOrderStr() override { return "accountLogin"; }
    std::string p_getSubOrderStr() override { return "guest"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// accountLogin/vk: the VK ID login when the arguments carry an "id_token", the older one otherwise.
class KivoSDK_Account_Msg_vk_login : public kivo::AccountLoginDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Account_Msg_vk_login, kivo::AccountLoginDealer)
    KivoSDK_Account_Msg_vk_login() : AccountLoginDealer(14) {}
    std::string p_getMainOrderStr() override { return "accountLogin"; }
    std::string p_getSubOrderStr() override { return "vk"; }
    int32_t apiIndex(const kivo::Json& args) const override;

    static constexpr int32_t kVkLoginApi = 14;
    static constexpr int32_t kVkIdLoginApi = 15;
};
