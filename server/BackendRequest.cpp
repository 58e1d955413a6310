#include "server/BackendRequest.h"

#include "core/KivoSDK.h"
#include "core/tools/KivoSDK_Tool.h"
#include "server/KivoSDK_PhpApi_HttpTool.h"

namespace kivo {
namespace {

void postEvent(int code, const OptText& text) {
    if (code != 0) KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(code, text);
}

// "code" as a JSON integer or a text of decimal digits; nothing for any other value or none.
std::optional<int64_t> wholeCode(const Json& reply) {
    const Json* code = kivo::member(reply, "code");
    if (!code) return std::nullopt;
    if (code->is_number_integer()) return code->get<int64_t>();
    if (!code->is_string()) return std::nullopt;
    const std::string& text = code->get_ref<const std::string&>();
    const size_t digits = text.rfind('-', 0) == 0 ? 1 : 0;
    if (text.size() <= digits || text.size() > 18) return std::nullopt;
    for (size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    return std::stoll(text);
}

}  // namespace

void BackendRequest::send(const std::optional<Json>& params, const CommiterPtr& commiter) const {
    auto self = std::make_shared<const BackendRequest>(*this);
    KivoSDK_PhpApi_HttpTool::postReqWithSeviceType(
        service, api, params,
        [self, commiter](const KivoSDK_PhpApi_ReponsePtr& reponse) {
            if (reponse) self->answerReply(*reponse, commiter);
        },
        [self, commiter](const std::string& failMsg) { self->answerTransportFailure(failMsg, commiter); });
}

void BackendRequest::answerReply(const KivoSDK_PhpApi_Reponse& reponse, const CommiterPtr& commiter) const {
    if (auto* witness = dynamic_cast<BackendReplyWitness*>(commiter.get()))
        witness->backendReplied(reponse.o_statusCode, wholeCode(reponse.o_reponse_data));
    if (reponse.o_code != successCode) {
        const std::string text = reponse.getServiceStatusMsg(statusPrefix);
        if (commiter) commiter->commitFail(refusedCode, text);
        postEvent(refusedEvent, text);
        return;
    }
    if (refuseSuccess) {
        if (auto refusal = refuseSuccess(reponse)) {
            if (commiter) commiter->commitFail(refusal->first, refusal->second);
            return;
        }
    }
    if (commiter) commiter->commitCallbackMsg(answer ? answer(reponse) : OptText(reponse.o_resultStr));
    if (afterAnswer) afterAnswer(reponse);
    postEvent(successEvent, successEventText ? successEventText(reponse) : OptText(reponse.o_resultStr));
    if (afterEvent) afterEvent(reponse);
}

void BackendRequest::answerTransportFailure(const std::string& failMsg, const CommiterPtr& commiter) const {
    const std::string text = transportPrefix + failMsg;
    if (commiter) commiter->commitFail(kTransportFailCode, text);
    postEvent(transportEvent, text);
    if (afterTransportFailure) afterTransportFailure(failMsg);
}

}  // namespace kivo
