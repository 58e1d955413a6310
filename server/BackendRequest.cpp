#include "server/BackendRequest.h"

#include "core/KivoSDK.h"
#include "core/tools/KivoSDK_Tool.h"
#include "server/KivoSDK_PhpApi_HttpTool.h"

namespace kivo {
namespace {

void postEvent(int code, const OptText& text) {
    if (code != 0) KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(code, text);
}

// "code" when it is a JSON integer; nothing for a text, a fraction, any other value or none.
std::optional<int64_t> wholeCode(const Json& reply) {
    const Json* code = kivo::member(reply, "code");
    if (!code || !code->is_number_integer()) return std::nullopt;
    return code->get<int64_t>();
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
