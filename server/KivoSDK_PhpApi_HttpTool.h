#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"
#include "platform/net/HttpClient.h"
#include "server/ESeviceType.h"
#include "server/KivoSDK_PhpApi_Reponse.h"

// The SDK's only client of the backend. Every operation returns at once; exactly one of the two
// callbacks (either may be empty) runs later on the HTTP completion queue
// (kivo::WorkQueue::httpCompletion()), after the notifications of the outcome have been posted
// there.
class KivoSDK_PhpApi_HttpTool {
public:
    // Receives the reply, whatever its code.
    using FinishBlock = std::function<void(const KivoSDK_PhpApi_ReponsePtr& reponse)>;
    // Receives the failure text: the transport failed, or the body was not JSON.
    using FinishAbnormalBlock = std::function<void(const std::string& failMsg)>;

    static constexpr double defaultTimeoutInterval = 15.0;

    // A signed POST to an API of a service: the service's common parameters and "sign" are added
    // to param (nothing counts as empty).
    static void postReqWithSeviceType(ESeviceType type, int32_t apiType,
                                      const std::optional<kivo::Json>& param, FinishBlock finishBlock,
                                      FinishAbnormalBlock finishAbnormalBlock);
    // The same on the trace service for parameters that are trace texts scrubbed already (the SDK
    // step reports, built of scrubbed event texts): they are not scrubbed a second time.
    // The parameters come in two parts, more's entries replacing param's of the same key.
    static void postScrubbedTrace(int32_t apiType, const kivo::Json& param, const kivo::Json& more,
                                  FinishBlock finishBlock, FinishAbnormalBlock finishAbnormalBlock);
    // A POST of param as it is, to a full URL.
    static void postReqWithUrlStr(const std::string& urlStr, const kivo::Json& param, FinishBlock finishBlock,
                                  FinishAbnormalBlock finishAbnormalBlock);
    // A plain GET of a full URL.
    static void getReqWithUrlStr(const std::string& urlStr, FinishBlock finishBlock,
                                 FinishAbnormalBlock finishAbnormalBlock);

    // The form body: "key=value" joined by "&", in the dictionary's order. A text is percent-encoded
    // when its key contains "token" or it contains "+"; a dictionary is written as pretty JSON; any
    // other value is left out. Keys are never encoded.
    static std::string dicChangeToForm(const kivo::Json& dic);
    // One text field of that body, "key=value", appended to body.
    static void appendFormField(std::string& body, std::string_view key, std::string_view text);
    // Its value's two rules, for a writer that knows its keys beforehand: whether every value of
    // a key is encoded, and the value appended as the field writes it.
    static bool encodesEveryValue(std::string_view key);
    static void appendFormValue(std::string& body, std::string_view text, bool encodeAlways);

    // The completion shared by the POST and the GET.
    static void dealResponseInfo(const std::string& data,
                                 const std::optional<kivo::HttpURLResponse>& response,
                                 const std::optional<kivo::HttpError>& error, const FinishBlock& finishBlock,
                                 const FinishAbnormalBlock& finishAbnormalBlock);

    // The time-out of every request, 15 seconds unless a test shortens it.
    static double timeoutInterval();
    static void setTimeoutIntervalForTesting(double seconds);

private:
    static void postForm(const std::string& urlStr, std::string body, FinishBlock finishBlock,
                         FinishAbnormalBlock finishAbnormalBlock);
};
