#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/routing/BackendReplyWitness.h"
#include "core/routing/KivoSDK_MsgCommiter_Protocol.h"
#include "platform/foundation/Json.h"
#include "server/ESeviceType.h"
#include "server/KivoSDK_PhpApi_Reponse.h"

namespace kivo {

// One kind of request to the backend and how its outcome is answered and reported: the shared body
// of the server-backed message handlers. A handler is then a row of these fields plus its
// parameters. Every answer goes to the reply object first; the SDK event, if any, follows it.
struct BackendRequest {
    using ReplyText = std::function<OptText(const KivoSDK_PhpApi_Reponse&)>;
    using ReplyStep = std::function<void(const KivoSDK_PhpApi_Reponse&)>;

    ESeviceType service = ESeviceType::loginUrl;
    int32_t api = 0;
    // The reply code the service answers on success (the trace service answers 1).
    int successCode = 200;
    // Another reply code fails with refusedCode and the reply's status JSON with this "sdk_msg".
    int refusedCode = 30301;
    std::string statusPrefix;
    // A transport or parse failure fails with 30001 and this text followed by the failure's own.
    std::string transportPrefix;

    // A success reply the handler still refuses: the code and plain text it fails with (no event).
    std::function<std::optional<std::pair<int, std::string>>(const KivoSDK_PhpApi_Reponse&)> refuseSuccess;
    // The success answer; the reply's result text when empty.
    ReplyText answer;
    // Run after the success answer, before its event.
    ReplyStep afterAnswer;
    // Run last on success, after the event.
    ReplyStep afterEvent;

    // SDK events; 0 posts none. Every event text passes kivo::scrubForTrace.
    int successEvent = 0;
    // The success event's text; the reply's result text when empty.
    ReplyText successEventText;
    int refusedEvent = 0;    // with the failure text
    int transportEvent = 0;  // with the transport failure text
    // Run last after a transport or parse failure, with the transport's own failure text.
    std::function<void(const std::string& failMsg)> afterTransportFailure;

    static constexpr int kTransportFailCode = 30001;

    // Posts params to the API and answers commiter once, later, on the HTTP completion queue.
    void send(const std::optional<Json>& params, const CommiterPtr& commiter) const;

    // The two outcomes of send, for the reply and for the transport failure text.
    void answerReply(const KivoSDK_PhpApi_Reponse& reponse, const CommiterPtr& commiter) const;
    void answerTransportFailure(const std::string& failMsg, const CommiterPtr& commiter) const;
};

}  // namespace kivo
