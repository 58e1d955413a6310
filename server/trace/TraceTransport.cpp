#include "server/trace/TraceTransport.h"

#include <mutex>

namespace kivo {
namespace {

std::mutex g_mutex;
TraceTransport::Post g_post;

}  // namespace

void TraceTransport::post(int32_t api, const std::optional<Json>& param,
                          KivoSDK_PhpApi_HttpTool::FinishBlock finishBlock,
                          KivoSDK_PhpApi_HttpTool::FinishAbnormalBlock finishAbnormalBlock) {
    Post replacement;
    {
        std::lock_guard lock(g_mutex);
        replacement = g_post;
    }
    if (replacement) {
        replacement(api, param, std::move(finishBlock), std::move(finishAbnormalBlock));
        return;
    }
    KivoSDK_PhpApi_HttpTool::postReqWithSeviceType(ESeviceType::traceUrl, api, param, std::move(finishBlock),
                                                   std::move(finishAbnormalBlock));
}

void TraceTransport::setPostForTesting(Post post) {
    std::lock_guard lock(g_mutex);
    g_post = std::move(post);
}

}  // namespace kivo
