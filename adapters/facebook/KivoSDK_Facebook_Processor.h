#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/components/KivoSDK_Component_ProcessorBase.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"

// Every call into the Facebook client but the share dialog. Either callback may be null. The
// client is started once, at launch; until then logins and shares fail with 60102.
class KivoSDK_Facebook_Processor : public KivoSDK_Component_ProcessorBase {
public:
    static constexpr int kNotConfigured = 60101;
    static constexpr int kNotInitialised = 60102;
    static constexpr int kNotInstalled = 60103;
    static constexpr int kLoginFailed = 60104;
    static constexpr int kPurchaseEventFailed = 60105;
    static constexpr int kCustomEventFailed = 60106;
    static constexpr int kShareFailed = 60107;

    static constexpr const char* kNotInitialisedText = "facebook未初始化";
    static constexpr const char* kCustomEventNameText =
        "1、可能包含purchase "
        "2、可能包含分隔符-。上述事件不得从自定义接口进行上报，如需埋购买事件，请与SDK组技术对接";

    // Whether the Facebook app, and Messenger, are installed (their URL schemes can be opened).
    static bool isInstallFacebook();
    static bool isInstallFacebookMessage();

    // Starts the client with the launch notification's application and options, once; answers
    // 60101 when Info.plist lacks "FacebookAppID" or "FacebookClientToken".
    static void initFacebookSDK(const kivo::Notification& launch, const SucBlock& sucBlock,
                                const FailBlock& failBlock);
    // Hands a URL whose text begins with "fb" ({"url", "options"} of the notification) to the client.
    static void processOpenURL(const kivo::Notification& notification);
    static bool isInitialised();
    // Not started and the login nonces from 9000 again, as in a new process, for tests that
    // share one process.
    static void resetForTesting();

    static void eventReport_purchaseEvent(const std::optional<kivo::Json>& event, const SucBlock& sucBlock,
                                          const FailBlock& failBlock);
    static void eventReport_customEvent(const kivo::OptText& eventName, const std::optional<kivo::Json>& info,
                                        const SucBlock& sucBlock, const FailBlock& failBlock);
    // Logs the player in; success: {"accessToken", "authenticationToken", "limitValidType", "userID"}.
    // Answers once, on the client's thread.
    static void getFacebookUserinfo(const SucBlock& sucBlock, const FailBlock& failBlock);
    // True below iOS 14; from iOS 14 only when the player allowed app tracking.
    static bool checkTrackingAuthorization();
    // Whether a custom event name may be reported here: purchases and names with "-" may not.
    static bool isAllowedCustomEventName(const std::string& name);
};
