/*
 * Guards the shared LINE login manager with one process-wide flag. initLineClient sets the flag
 * and configures the manager, and getLineUserInfo refuses to log in until that has happened. A
 * login's outcome is reduced to one success or failure callback. URLs coming back from LINE are
 * handed to the manager by processOpenURL_open.
 */
#include "adapters/line/KivoSDK_Line_Processor.h"

#include <atomic>
#include <memory>

#include "core/tools/KivoSDK_ViewTool.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/ResetForTesting.h"
#include "platform/line/LineLogin.h"

namespace {

// Set at the set-up; read by every login, on any thread.
std::atomic<bool> g_initialised{false};

}  // namespace

bool KivoSDK_Line_Processor::isInitialised() {
    return g_initialised;
}

void KivoSDK_Line_Processor::resetForTesting() {
    g_initialised = false;
}

KIVO_RESET_FOR_TESTING(kivo::ResetStage::Partner, [] { KivoSDK_Line_Processor::resetForTesting(); });

void KivoSDK_Line_Processor::initLineClient(const std::string& channelId) {
    // The exchange lets exactly one caller through, even when several race. Later calls are
    // ignored, including those with a different channel id.
    if (g_initialised.exchange(true)) return;
    kivo::LineLoginManager::shared().setupWithChannelID(channelId, std::nullopt);
}

void KivoSDK_Line_Processor::processOpenURL_open(kivo::UIApplication& application, const std::string& url) {
    if (url.rfind("line3rdp", 0) != 0) return;
    kivo::LineLoginManager::shared().application_open_options(application, url, kivo::Json::object());
}

void KivoSDK_Line_Processor::getLineUserInfo(const SucBlock& sucBlock, const FailBlock& failBlock) {
    if (!g_initialised) {
        if (failBlock) failBlock(kNotInitialised, std::string("SDK未初始化/初始化失败"));
        return;
    }
    // The manager's completion must not answer the requester twice.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    kivo::LineLoginManager::shared().loginWithPermissions(
        {kivo::LineLoginPermissionProfile}, KivoSDK_ViewTool::getCurrentVC(), kivo::LineLoginParameters{},
        [sucBlock, failBlock, answered](const kivo::LineLoginManager::Outcome& outcome) {
            // The first outcome wins, so a success after an error is dropped too.
            if (answered->exchange(true)) return;
            if (const auto* error = std::get_if<kivo::LineError>(&outcome)) {
                kivo::Console::log("LINE login error " + std::to_string(error->code) + ": " +
                                   error->description);
                if (failBlock) failBlock(kLoginFailed, std::string("获取失败"));
                return;
            }
            // Outcome holds either an error or a result; with the error ruled out, this get cannot
            // throw.
            const auto& result = std::get<kivo::LineLoginResult>(outcome);
            // The user id comes from the profile, so a login without one counts as failed even
            // though it has an access token.
            if (!result.userProfile) {
                if (failBlock) failBlock(kLoginFailed, std::string("获取数据异常"));
                return;
            }
            if (sucBlock)
                sucBlock(
                    {{"access_token", result.accessToken.value}, {"user_id", result.userProfile->userId}});
        });
}
