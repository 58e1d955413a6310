/*
 * Routes trace requests either to the backend client or to a replacement function that a test has
 * installed. Both sending methods first copy the replacement from one process-wide slot; an empty
 * copy means the backend client is used. Installing a post takes the same lock as copying it, and
 * it stays in force until another is set.
 */
#include "server/trace/TraceTransport.h"

#include <mutex>
#include <string>

namespace kivo {
namespace {

// Never destroyed: the completion thread may post traces while the process exits.
struct Replacement {
    std::mutex mutex;
    TraceTransport::Post post;
};

Replacement& replacementSlot() {
    static auto* r = new Replacement();
    return *r;
}

// Returns a copy, so the caller runs the post after the lock is released. A post that calls
// setPostForTesting itself would otherwise wait on a mutex its own thread holds.
TraceTransport::Post replacementPost() {
    Replacement& slot = replacementSlot();
    std::lock_guard lock(slot.mutex);
    return slot.post;
}

}  // namespace

void TraceTransport::post(int32_t api, const std::optional<Json>& param,
                          KivoSDK_PhpApi_HttpTool::FinishBlock finishBlock,
                          KivoSDK_PhpApi_HttpTool::FinishAbnormalBlock finishAbnormalBlock) {
    if (Post replacement = replacementPost()) {
        replacement(api, param, std::move(finishBlock), std::move(finishAbnormalBlock));
        return;
    }
    KivoSDK_PhpApi_HttpTool::postReqWithSeviceType(ESeviceType::traceUrl, api, param, std::move(finishBlock),
                                                   std::move(finishAbnormalBlock));
}

void TraceTransport::postScrubbed(int32_t api, const Json& param, const Json& more,
                                  KivoSDK_PhpApi_HttpTool::FinishBlock finishBlock,
                                  KivoSDK_PhpApi_HttpTool::FinishAbnormalBlock finishAbnormalBlock) {
    if (Post replacement = replacementPost()) {
        Json merged = param;
        // With param {"a":1,"b":2} and more {"b":3}, the replacement receives {"a":1,"b":3}. A
        // more that is not an object adds nothing.
        for (auto it = more.begin(); more.is_object() && it != more.end(); ++it) merged[it.key()] = *it;
        replacement(api, std::move(merged), std::move(finishBlock), std::move(finishAbnormalBlock));
        return;
    }
    KivoSDK_PhpApi_HttpTool::postScrubbedTrace(api, param, more, std::move(finishBlock),
                                               std::move(finishAbnormalBlock));
}

std::optional<std::string> TraceTransport::serverFailure(const KivoSDK_PhpApi_Reponse& reponse) {
    // 404 and 499 give nothing; 500 gives a text ending in ",status:500".
    if (reponse.o_statusCode < 500) return std::nullopt;
    return "【Http】【服务端异常】urlStr:" + reponse.o_urlStr +
           ",status:" + std::to_string(reponse.o_statusCode);
}

void TraceTransport::setPostForTesting(Post post) {
    Replacement& slot = replacementSlot();
    std::lock_guard lock(slot.mutex);
    slot.post = std::move(post);
}

}  // namespace kivo
