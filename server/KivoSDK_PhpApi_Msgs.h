#pragma once

#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/ClassRegistry.h"

// The network messages of the server component, which creates them by class name.

// net/info: {"type": the current network type}; never fails. Answers at once.
class KivoSDK_PhpApi_Msg_net_info : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_PhpApi_Msg_net_info, KivoSDK_MsgSubDealer_Protocol)
    std::string p_getMainOrderStr() override { return "net"; }
    std::string p_getSubOrderStr() override { return "info"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// net/ip: {"ip", "city", "region"} of the client-IP record. Answers at once; while the IP is still
// unknown it fails, and the read has started a new fetch for the next request.
class KivoSDK_PhpApi_Msg_net_ip : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_PhpApi_Msg_net_ip, KivoSDK_MsgSubDealer_Protocol)
    std::string p_getMainOrderStr() override { return "net"; }
    std::string p_getSubOrderStr() override { return "ip"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;

    static constexpr int kNotInitCode = kivo::kResultException;
    static constexpr const char* kNotInitText = "无法获取ip、国家、地区等信息";
    static constexpr int kUnknownCode = 30303;
    static constexpr const char* kUnknownText = "net-ip获取失败，请再次请求。";
};

// translation/google: the argument object goes to the tool service unchanged, as the request's
// parameters; the answer is the reply's "translated_text". Answers on the HTTP completion queue.
class KivoSDK_PhpApi_Msg_translation_google : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_PhpApi_Msg_translation_google, KivoSDK_MsgSubDealer_Protocol)
    std::string p_getMainOrderStr() override { return "translation"; }
    std::string p_getSubOrderStr() override { return "google"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;

    static constexpr int kRefusedCode = 30303;
    static constexpr const char* kRefusedPrefix = "【谷歌云翻译-失败】";
    static constexpr const char* kTransportPrefix = "【谷歌云翻译】请求服务端异常。 error_msg:";
};
