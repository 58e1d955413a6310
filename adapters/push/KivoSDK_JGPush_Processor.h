#pragma once

#include <atomic>
#include <set>
#include <string>

#include "core/components/KivoSDK_Component_ProcessorBase.h"
#include "platform/foundation/Json.h"
#include "platform/uikit/UIApplication.h"

// Runs the MTPush client: start-up, device token, tags, language and registration id. Callbacks
// of the service calls arrive on the client's queue.
class KivoSDK_JGPush_Processor {
public:
    using SucBlock = KivoSDK_Component_ProcessorBase::SucBlock;
    using FailBlock = KivoSDK_Component_ProcessorBase::FailBlock;

    // Every tag call passes this sequence number.
    static constexpr int64_t kTagSeq = 3;
    // Badge, sound, alert and the app's notification-settings link.
    static constexpr unsigned kRemoteTypes = 39;

    static KivoSDK_JGPush_Processor& ShareInstance();

    // A blank "App_Key" fails with 80401; otherwise the client is set up and watched. The success
    // block is never called.
    void initJGPushSDKWithOption(const kivo::Json& launchOptions, const SucBlock& sucBlock,
                                 const FailBlock& failBlock);
    void registerDeviceToken(const kivo::NSData& token);

    // The texts of the array, passed through the client's filter.
    static std::set<std::string> setTags(const kivo::Json& tags);
    void addTags(const kivo::Json& tags, const SucBlock& sucBlock, const FailBlock& failBlock);
    void deleteTags(const kivo::Json& tags, const SucBlock& sucBlock, const FailBlock& failBlock);
    void cleanTags(const SucBlock& sucBlock, const FailBlock& failBlock);
    // Success: {"tags": [...]}.
    void getTags(const SucBlock& sucBlock, const FailBlock& failBlock);
    void setUserLan(const std::string& language, const SucBlock& sucBlock, const FailBlock& failBlock);
    void getRegId(const SucBlock& sucBlock, const FailBlock& failBlock);

    // Not watching the client, as in a new process, for tests that share one process.
    void resetForTesting();

private:
    KivoSDK_JGPush_Processor() = default;
    void observeClient();

    std::atomic<bool> observing_{false};
};
