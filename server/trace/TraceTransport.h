#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"
#include "server/KivoSDK_PhpApi_HttpTool.h"

namespace kivo {

// The trace service's way out: every request of the trace code goes through here to the backend
// client (signed POST on service 3). Tests put a post of their own in its place to answer
// without a network.
class TraceTransport {
public:
    using Post = std::function<void(int32_t api, const std::optional<Json>& param,
                                    KivoSDK_PhpApi_HttpTool::FinishBlock finishBlock,
                                    KivoSDK_PhpApi_HttpTool::FinishAbnormalBlock finishAbnormalBlock)>;

    static void post(int32_t api, const std::optional<Json>& param,
                     KivoSDK_PhpApi_HttpTool::FinishBlock finishBlock,
                     KivoSDK_PhpApi_HttpTool::FinishAbnormalBlock finishAbnormalBlock);

    // The same for parameters scrubbed already (the step reports), in two parts, more's entries
    // replacing param's of the same key; a test's post receives them merged, as any other.
    static void postScrubbed(int32_t api, const Json& param, const Json& more,
                             KivoSDK_PhpApi_HttpTool::FinishBlock finishBlock,
                             KivoSDK_PhpApi_HttpTool::FinishAbnormalBlock finishAbnormalBlock);

    // An empty post puts the backend client back.
    static void setPostForTesting(Post post);

    // A reply with an HTTP status of 500 or more came from a failing server or a gateway in front
    // of it: the report has not arrived, and is kept as one lost in transport. Nothing when the
    // reply counts as delivered, else the failure text for the transport-failure path.
    static std::optional<std::string> serverFailure(const KivoSDK_PhpApi_Reponse& reponse);
};

}  // namespace kivo
