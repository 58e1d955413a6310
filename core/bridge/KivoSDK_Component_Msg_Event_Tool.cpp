/*
 * Builds the trace of an answered request and posts it as an SDK event. Both senders stop at once
 * when nobody observes; otherwise they scrub the result or failure text, join the two orders into
 * a protocol name, and go through traceText and postTrace. The finished text is posted as already
 * scrubbed, so a part added to it later has to be scrubbed first.
 */
#include "core/bridge/KivoSDK_Component_Msg_Event_Tool.h"

#include "core/listeners/KivoSDK_Event_Analytic_Listener.h"
#include "core/tools/JsonWriter.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/TraceScrub.h"
#include "platform/foundation/Utf8.h"

using kivo::Json;
using kivo::OptText;

namespace {

// SDK events of a request's answer.
constexpr int kDealSuccessEvent = 10102;
constexpr int kDealFailEvent = 10103;

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    // An empty search text would be found again at each position, and the loop would not end.
    if (from.empty()) return;
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        // Searching goes on behind the inserted text, so a replacement that contains the search
        // text is not replaced again.
        pos += to.size();
    }
}

// Built of scrubbed parts only, so the whole is not scrubbed again when it is posted.
std::string traceText(const OptText& tag, const std::string& msg, const OptText& arg,
                      const OptText& mainOrder, const OptText& subOrder, const std::string& protocol) {
    // An argument that counts as a credential is replaced as a whole; any other goes through the
    // same scrubbing and shortening as a result.
    std::string argTrace =
        kivo::isCredentialArgument(arg, subOrder)
            ? std::string(kivo::kSecretPlaceholder)
            : KivoSDK_Component_Msg_Event_Tool::computeParamStr(arg, subOrder).value_or("");
    // Page addresses are traced without their query, which may carry a credential.
    const bool webPage = mainOrder == "webView";
    kivo::OneLineTextObject trace;
    trace.add("tag", tag ? std::string_view(*tag) : std::string_view());
    if (webPage) {
        trace.add("msg", kivo::withoutUrlQueries(msg));
        trace.add("arg", kivo::withoutUrlQueries(argTrace));
    } else {
        trace.add("msg", msg);
        trace.add("arg", argTrace);
    }
    trace.add("protocol", protocol);
    return std::move(trace).finish();
}

std::string protocolOf(const OptText& mainOrder, const OptText& subOrder) {
    // For example, "webView" and "open" give "webView_open".
    return kivo::orNull(mainOrder) + "_" + kivo::orNull(subOrder);
}

void postTrace(int code, std::string text, const std::string& protocol) {
    // The text reads back with the protocol as written, which replaces bytes that are not UTF-8.
    if (kivo::isValidUtf8(protocol)) {
        KivoSDK_Event_Analytic_Listener::sendScrubbedEventNotification(code, std::move(text), protocol);
    } else {
        KivoSDK_Event_Analytic_Listener::sendScrubbedEventNotification(code, std::move(text));
    }
}

}  // namespace

void KivoSDK_Component_Msg_Event_Tool::sendDealSucMsg(const OptText& result, const OptText& mainOrder,
                                                      const OptText& subOrder, const OptText& arg,
                                                      const OptText& tag) {
    // Checked first, so that without observers an answer costs no scrubbing or text building.
    if (!KivoSDK_Event_Analytic_Listener::hasObservers()) return;
    std::string msg = computeParamStr(result, subOrder).value_or("");
    const std::string protocol = protocolOf(mainOrder, subOrder);
    postTrace(kDealSuccessEvent, traceText(tag, msg, arg, mainOrder, subOrder, protocol), protocol);
}

// Code and text are joined first, as in "core:10002,errorMsg:...", and scrubbed as one JSON text
// value. Reading the outcome as a string relies on a text staying a text when it is scrubbed.
void KivoSDK_Component_Msg_Event_Tool::sendDealFailMsg(int code, const OptText& failMsg,
                                                       const OptText& mainOrder, const OptText& subOrder,
                                                       const OptText& arg, const OptText& tag) {
    if (!KivoSDK_Event_Analytic_Listener::hasObservers()) return;
    // A failure text may echo what was sent, credentials included.
    const std::string msg =
        kivo::scrubValueForTrace(Json("core:" + kivo::decimal(code) + ",errorMsg:" + kivo::orNull(failMsg)))
            .get<std::string>();
    const std::string protocol = protocolOf(mainOrder, subOrder);
    postTrace(kDealFailEvent, traceText(tag, msg, arg, mainOrder, subOrder, protocol), protocol);
}

OptText KivoSDK_Component_Msg_Event_Tool::computeParamStr(const OptText& text, const OptText& subOrder) {
    // Scrubbing has to see the text as it arrived: once the quotes are removed below, it no longer
    // reads as JSON.
    OptText out = kivo::scrubForTrace(text);
    if (subOrder == "componentInfo" && !KivoSDK_Tool::isEmpty(out)) {
        std::string s = std::move(*out);
        // Shortens the component list for the trace: {"KivoSDK_A": {"status": "1", "version":
        // "2.0"}} becomes {A:{s:1,v:2.0}}. These are plain text replacements, so the words are
        // shortened inside values as well.
        replaceAll(s, " ", "");
        replaceAll(s, "status", "s");
        replaceAll(s, "version", "v");
        replaceAll(s, "KivoSDK_", "");
        replaceAll(s, "\"", "");
        out = std::move(s);
    }
    return out;
}
