#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "core/components/KivoSDK_Component_ProcessorBase.h"
#include "platform/foundation/NotificationCenter.h"

// The account centre's login: one request waits at a time, from the page's opening until its
// result address comes back or the browser view that this processor opened is closed, and is
// answered once. Any thread.
class KivoSDK_KivoAcc_Processor : public KivoSDK_Component_ProcessorBase {
public:
    static constexpr int kCodeNoConfig = 40701;
    static constexpr int kCodeNotInitialised = 40702;
    static constexpr int kCodeBrowserClosed = 40703;
    static constexpr int kCodeNotLoggedIn = 40704;
    // The call identifier of the browser view request.
    static constexpr int64_t kBrowserCallbackId = 9999;

    static KivoSDK_KivoAcc_Processor& shareInstance();

    // Accepts requests from now on when "App_Id", "App_Secret" and "KivoAcc_Url" are all set;
    // otherwise 40701.
    static void initThirdSDK(const SucBlock& sucBlock, const FailBlock& failBlock);
    static bool isInitialised();
    // The configuration key of the page address.
    static std::string getKivoAccUrlType() { return "KivoAcc_Url"; }
    // The page address: "KivoAcc_Url?data=" and the Base64 of the arguments with the app's
    // credentials and the device set over them. It holds the app's secret: never log it whole.
    static std::string getKivoAccWebUrl(const kivo::Json& args);

    // Opens the page for args and keeps the callbacks until the outcome; 40702 before a start.
    void getUserInfo(const kivo::Json& args, SucBlock sucBlock, FailBlock failBlock);
    // An opened address; one holding "kivoacc_login=" is the page's result.
    void processOpenURL(const kivo::Notification& notification);
    // The page's result: the browser view is closed, then the waiting request answered with the
    // user information when "web_code" is 1, else 40704. Nothing without a waiting request.
    void dealKivoAccUserInfo(const std::string& result);
    // The browser view that request opened was closed with text: 40703 when it still waits.
    void browserClosed(uint64_t request, const kivo::OptText& text);
    bool isWaiting() const;
    // Not started and nothing waiting, as in a new process, for tests that share one process.
    void resetForTesting();

private:
    struct Pending {
        uint64_t request = 0;
        SucBlock sucBlock;
        FailBlock failBlock;
    };
    // The waiting request, taken out; with request given, only when it is that one.
    std::optional<Pending> take(std::optional<uint64_t> request);

    mutable std::mutex mutex_;
    std::optional<Pending> pending_;
    uint64_t lastRequest_ = 0;
};
