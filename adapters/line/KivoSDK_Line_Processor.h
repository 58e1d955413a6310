#pragma once

#include <functional>
#include <map>
#include <string>

#include "core/tools/Values.h"
#include "platform/uikit/UIApplication.h"

// Every call into the LINE login manager. Until it is set up, logins fail with 40202.
class KivoSDK_Line_Processor {
public:
    using SucBlock = std::function<void(const std::map<std::string, std::string>& userInfo)>;
    using FailBlock = std::function<void(int code, const kivo::OptText& failMsg)>;

    static constexpr int kNotConfigured = 40201;
    static constexpr int kNotInitialised = 40202;
    static constexpr int kLoginFailed = 40203;

    // Sets the manager up with the channel id, once per process.
    static void initLineClient(const std::string& channelId);
    // Hands URLs starting with "line3rdp" to the manager.
    static void processOpenURL_open(kivo::UIApplication& application, const std::string& url);
    // Logs in with the profile permission and answers {"access_token", "user_id"} once, on the
    // thread the manager completes on.
    static void getLineUserInfo(const SucBlock& sucBlock, const FailBlock& failBlock);

    static bool isInitialised();
    // Not set up again, as in a new process, for tests that share one process.
    static void resetForTesting();
};
