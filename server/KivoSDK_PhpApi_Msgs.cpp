#include "server/KivoSDK_PhpApi_Msgs.h"

#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/KivoSDK_Tool.h"
#include "server/BackendRequest.h"
#include "server/KivoSDK_PhpApi_Network_Monitor.h"
#include "server/KivoSDK_Server_IP.h"

using kivo::Json;
using kivo::OptText;

KIVO_REGISTER_CLASS(KivoSDK_PhpApi_Msg_net_info)
KIVO_REGISTER_CLASS(KivoSDK_PhpApi_Msg_net_ip)
KIVO_REGISTER_CLASS(KivoSDK_PhpApi_Msg_translation_google)

void KivoSDK_PhpApi_Msg_net_info::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                        const kivo::CommiterPtr& commiter) {
    std::string type = KivoSDK_PhpApi_Network_Monitor::shareInstance().currentNetworkType();
    commiter->commitCallbackMsg(KivoSDK_Tool::getJsonStrWithDic(Json{{"type", type}}));
}

void KivoSDK_PhpApi_Msg_net_ip::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                      const kivo::CommiterPtr& commiter) {
    std::optional<KivoSDK_HttpIp_Model> record = KivoSDK_Server_IP::shareInstance().getHttpIPObj();
    if (!record) {
        commiter->commitFail(kNotInitCode, std::string(kNotInitText));
        return;
    }
    if (KivoSDK_Tool::isEmpty(record->ip)) {
        commiter->commitFail(kUnknownCode, std::string(kUnknownText));
        return;
    }
    Json answer = {{"ip", KivoSDK_Tool::isEntiyWithKey(record->ip)},
                   {"city", KivoSDK_Tool::isEntiyWithKey(record->city)},
                   {"region", KivoSDK_Tool::isEntiyWithKey(record->region)}};
    commiter->commitCallbackMsg(KivoSDK_Tool::getJsonStrWithDic(answer));
}

void KivoSDK_PhpApi_Msg_translation_google::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                  const kivo::CommiterPtr& commiter) {
    static const kivo::BackendRequest request = [] {
        kivo::BackendRequest r;
        r.service = ESeviceType::toolUrl;
        r.api = 35;
        r.refusedCode = kRefusedCode;
        r.statusPrefix = kRefusedPrefix;
        r.transportPrefix = kTransportPrefix;
        // No "translated_text" answers with no text.
        r.answer = [](const KivoSDK_PhpApi_Reponse& reponse) -> OptText {
            if (!reponse.o_result_dic) return std::nullopt;
            return kivo::scalarText(*reponse.o_result_dic, "translated_text");
        };
        return r;
    }();
    std::optional<Json> args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    request.send(args, commiter);
}
