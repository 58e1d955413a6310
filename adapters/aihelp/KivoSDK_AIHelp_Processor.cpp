/*
 * Starts the AIHelp client from the app configuration and passes player, language and screen
 * requests on to it. initThirdSDK only begins the start; the client's result arrives in
 * onInitialized, which sets g_initialised, sets an anonymous player and registers the push
 * callbacks. The other operations first ask refuseUninitialised, then call the client and answer
 * success straight away, without a result from the client.
 */
#include "adapters/aihelp/KivoSDK_AIHelp_Processor.h"

#include <atomic>

#include "adapters/aihelp/KivoSDK_AIHelp_Cp.h"
#include "core/KivoSDK.h"
#include "core/config/KivoSDK_Cofing.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "platform/aihelp/AIHelpClient.h"
#include "platform/foundation/ResetForTesting.h"

using kivo::Json;
using kivo::OptText;

namespace {

const std::string kNotInitialisedText = "aihelp未初始化请检查";

// Written by the client's initialisation result, read by every message.
std::atomic<bool> g_initialised{false};
// The link and polling callbacks are registered once; a later start must not double the pushes.
std::atomic<bool> g_callbacksRegistered{false};

std::string configText(const Json& dic, const char* key) {
    // A missing value becomes "", so initThirdSDK needs only one test for missing and empty
    // settings.
    auto value = KivoSDK_Cofing::getValueFromConfig(dic, key);
    return KivoSDK_Tool::isEmpty(value) ? std::string() : value->get<std::string>();
}

// True means the call was refused and, if there is a failBlock, already answered; the caller must
// return without touching the client.
bool refuseUninitialised(const KivoSDK_AIHelp_Processor::FailBlock& failBlock) {
    if (g_initialised) return false;
    if (failBlock) failBlock(KivoSDK_AIHelp_Processor::kNotInitialised, kNotInitialisedText);
    return true;
}

void registerCallbacks() {
    // exchange reads and sets the flag in one step, so of two results arriving together only one
    // gets past this line.
    if (g_callbacksRegistered.exchange(true)) return;
    auto& client = kivo::AIHelpClient::shared();
    client.setOnSpecificUrlClickedCallback([](const OptText& url) {
        // A click without a link still reaches the engine, with an empty text.
        KivoSDK::ShareInstance().sendMsgToEngine(std::string("kivo"), std::string("specificUrl"),
                                                 url.value_or(""));
    });
    client.startUnreadMessageCountPolling([](int count) {
        KivoSDK::ShareInstance().sendMsgToEngine(std::string("aihelp"), std::string("unreadCount"),
                                                 kivo::decimal(count));
    });
}

void onInitialized(bool success, const OptText& message) {
    // Must be set before the player below: setAIHelpWithParam refuses while the flag is false, and
    // with null callbacks that refusal would go unnoticed.
    g_initialised = success;
    if (success) {
        // Stands in until the engine sends aihelp/setUserInfo, which replaces these values.
        Json player = {{"user_id", KivoSDK_Tool_SysInfo::getUUID()},
                       {"user_name", "KivoAnonymous"},
                       {"server_id", "-1"}};
        KivoSDK_AIHelp_Processor::setAIHelpWithParam(player, nullptr, nullptr);
    } else {
        KivoSDK::ShareInstance().onSDKError(KivoSDK_AIHelp_Processor::kNotInitialised, message.value_or(""));
    }
    // Runs after a failed result too; the flag inside keeps a later successful one from
    // registering again.
    registerCallbacks();
}

}  // namespace

bool KivoSDK_AIHelp_Processor::isInitialised() {
    return g_initialised;
}

void KivoSDK_AIHelp_Processor::resetForTesting() {
    g_initialised = false;
    g_callbacksRegistered = false;
}

KIVO_RESET_FOR_TESTING(kivo::ResetStage::Partner, [] { KivoSDK_AIHelp_Processor::resetForTesting(); });

void KivoSDK_AIHelp_Processor::initThirdSDK(const SucBlock& sucBlock, const FailBlock& failBlock) {
    // A repeated start after success is answered without configuring the client again. After a
    // failure the flag is still false, so a new call goes through the whole start.
    if (g_initialised) {
        if (sucBlock) sucBlock(std::string("AIHelp已初始化"));
        return;
    }
    auto& client = kivo::AIHelpClient::shared();
    client.enableLogging(false);
    const Json dic = KivoSDK_Cofing::ShareInstance().getValueForInfoPlistWithKey(KivoSDK_AIHelp_Tag);
    const std::string apiKey = configText(dic, "App_Key");
    const std::string domain = configText(dic, "App_Domain");
    const std::string appId = configText(dic, "App_Id");
    // All three settings are required. Nothing has been registered with the client yet, so the
    // only effect is the 80101 failure.
    if (apiKey.empty() || domain.empty() || appId.empty()) {
        if (failBlock)
            failBlock(kNotConfigured, std::string("未配置AIHelp 应用信息（apiKey、domain、appid）"));
        return;
    }
    // Registered before initialising so that a result reported at once is not lost.
    client.setOnAIHelpInitializedCallback(onInitialized);
    client.initWithApiKey(apiKey, domain, appId);
    if (sucBlock) sucBlock(std::string("AIHelp初始化成功"));
}

void KivoSDK_AIHelp_Processor::setAIHelpWithParam(const Json& param, const SucBlock& sucBlock,
                                                  const FailBlock& failBlock) {
    if (refuseUninitialised(failBlock)) return;
    kivo::AIHelpUserConfig config;
    config.userId = kivo::scalarText(param, "user_id");
    config.userName = kivo::scalarText(param, "user_name");
    config.serverId = kivo::scalarText(param, "server_id");
    if (auto custom = kivo::textMember(param, "customData")) {
        // Custom data that does not parse, or is not an object, such as "[1]", is left out while
        // the other fields are still sent.
        auto parsed = KivoSDK_Tool::getJsonWithStr(custom);
        if (parsed && parsed->is_object()) config.customData = *parsed;
    }
    const OptText tags = kivo::textMember(param, "userTags");
    if (!KivoSDK_Tool::isEmpty(tags)) {
        size_t start = 0;
        while (true) {
            // For "a,b" the first pass finds the comma at 1, stores "a" and sets start to 2; the
            // second finds none, stores "b" and ends. Empty parts are kept: "a," gives "a" and "".
            const size_t comma = tags->find(',', start);
            config.userTags.push_back(
                tags->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    kivo::AIHelpClient::shared().updateUserInfo(config);
    if (sucBlock) sucBlock(std::string("设置玩家信息成功"));
}

void KivoSDK_AIHelp_Processor::updateAIHelpLanguage(const std::string& language, const SucBlock& sucBlock,
                                                    const FailBlock& failBlock) {
    if (refuseUninitialised(failBlock)) return;
    kivo::AIHelpClient::shared().updateSDKLanguage(language);
    if (sucBlock) sucBlock(std::string("更新语言成功"));
}

void KivoSDK_AIHelp_Processor::showRPAWithEntranceId(const OptText& entranceId, const OptText& msg,
                                                     const SucBlock& sucBlock, const FailBlock& failBlock) {
    if (refuseUninitialised(failBlock)) return;
    kivo::AIHelpClient::shared().showWithApiConfig(kivo::AIHelpApiConfig{entranceId, msg});
    // orNull lets the text be built even when no entrance was given.
    if (sucBlock) sucBlock("显示" + kivo::orNull(entranceId) + "界面成功");
}

void KivoSDK_AIHelp_Processor::resetUserInfoWithSucCallBack(const SucBlock& sucBlock,
                                                            const FailBlock& failBlock) {
    if (refuseUninitialised(failBlock)) return;
    // Only the client's user is cleared; the anonymous player from the start is not set again.
    kivo::AIHelpClient::shared().resetUserInfo();
    if (sucBlock) sucBlock(std::string("清空用户信息成功"));
}
