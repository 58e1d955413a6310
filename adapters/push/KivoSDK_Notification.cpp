/*
 * Schedules and removes local notifications and passes opened ones to the engine. The start-up
 * must come first: it installs the delegate, asks for permission and sets the flag that adding and
 * removing check before anything else. Adding then asks the platform for the current permission,
 * builds the request and reports success only once the platform has accepted it. A tapped
 * notification and a remote one found in the launch options end in the same
 * dealNotificationRequest, so the engine sees one message form for both.
 */
#include "adapters/push/KivoSDK_Notification.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

#include "core/KivoSDK.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/KivoSDK_LoggerTool.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_Date.h"
#include "core/tools/KivoSDK_Tool_GCD.h"
#include "platform/foundation/ResetForTesting.h"

using kivo::Json;
using kivo::UNUserNotificationCenter;

namespace {

const std::string kNotInitialisedText = "本地推送未初始化，请检查";
constexpr int kMissing = kivo::kResultMissingArg;
constexpr int kNotificationEvent = 11101;

// Atomic because identifiers are made in the permission callback, on the platform's thread, where
// two adds may run at once.
std::atomic<uint64_t> g_localCount{0};
KIVO_RESET_FOR_TESTING(kivo::ResetStage::Partner, [] { g_localCount = 0; });

// "local_push_<seconds>_<n>": the seconds alone repeat for two adds within one second, and the
// platform then replaces the first request with the second.
std::string nextLocalIdentifier() {
    // The increment comes before the value is used, so the first identifier in a process ends in
    // "_1". The count restarts with the process; the seconds keep later runs apart.
    return "local_push_" + KivoSDK_Tool_Date::gs_getCurrentTimeBySecond() + "_" +
           std::to_string(++g_localCount);
}

}  // namespace

// A friend of the class, so it can reach the private constructor. It hands out the shared pointer
// itself, which setDelegate needs, while shareInstance gives callers a plain reference.
struct NotificationHolder {
    // Held by shared pointer so that the centre can hold it weakly; never destroyed.
    static std::shared_ptr<KivoSDK_Notification>& instance() {
        static auto* s = new std::shared_ptr<KivoSDK_Notification>(
            kivo::withResetForTesting(kivo::ResetStage::Partner, new KivoSDK_Notification()));
        return *s;
    }
};

KivoSDK_Notification& KivoSDK_Notification::shareInstance() {
    return *NotificationHolder::instance();
}

void KivoSDK_Notification::resetForTesting() {
    initialised_ = false;
    started_ = false;
}

// Uses two flags: started_ is taken at the beginning so that the work runs once, and initialised_
// is set only after the delegate and the registration are in place. A second caller may therefore
// return while initialised_ is still false.
void KivoSDK_Notification::initLocalNotificationWithOption(const Json& launchOptions) {
    if (started_.exchange(true)) return;
    auto& center = UNUserNotificationCenter::currentNotificationCenter();
    center.setDelegate(NotificationHolder::instance());
    // The answer is only logged. Start-up does not wait for the user's choice, which is why each
    // add checks the permission again.
    center.requestAuthorizationWithOptions(
        kAuthorizationOptions, [](bool, const std::optional<std::string>& error) {
            if (!error) KivoSDK_LoggerTool::logWithFormat("request authorization succeeded!");
        });
    kivo::ApplicationNotifications::shared().registerForRemoteNotifications();
    initialised_ = true;
    const Json* remote = kivo::member(launchOptions, kivo::UIApplicationLaunchOptionsRemoteNotificationKey);
    if (remote && remote->is_object()) {
        // Copied because launchOptions belongs to the caller and may be gone when the delayed task
        // runs. A value that is not an object is ignored.
        Json userInfo = *remote;
        KivoSDK_Tool_GCD::addDelayTask(static_cast<float>(kLaunchNotificationDelay),
                                       [userInfo] { dealNotificationRequest(userInfo); });
    }
}

void KivoSDK_Notification::isNotiPermissions(const PermissionBlock& block) {
    UNUserNotificationCenter::currentNotificationCenter().getNotificationSettingsWithCompletionHandler(
        [block](const kivo::UNNotificationSettings& settings) {
            if (block) block(settings.authorizationStatus == kivo::UNAuthorizationStatus::Authorized);
        });
}

void KivoSDK_Notification::addLocalNotificationWithTitle(const std::string& title,
                                                         const std::string& subTitle, const std::string& body,
                                                         int64_t timeInterval, const Json& userInfo,
                                                         const SucBlock& sucBlock,
                                                         const FailBlock& failBlock) {
    // The checks go from cheap to slow: the flag and the texts are tested at once, and the
    // platform is asked only for a request that could be sent.
    if (!initialised_) {
        if (failBlock) failBlock(kNotInitialised, kNotInitialisedText);
        return;
    }
    if (KivoSDK_Tool::isEmpty(title) || KivoSDK_Tool::isEmpty(body)) {
        if (failBlock) failBlock(kMissing, std::string("推送参数不能为空-->title/boby为空请检查"));
        return;
    }
    // Captures the arguments by copy, since they are references and the answer can come after the
    // caller's strings have ended. The permission is asked for every add because the user can
    // change it in the settings at any time.
    isNotiPermissions([=](bool granted) {
        if (!granted) {
            if (failBlock)
                failBlock(kNoPermission, std::string("应用未开启通知权限，请进设置--对应应用--打开通知权限"));
            return;
        }
        kivo::UNNotificationRequest request;
        request.identifier = nextLocalIdentifier();
        // Empty texts stay unset, as the platform shows them.
        request.content.title = title;
        request.content.subtitle = subTitle;
        request.content.body = body;
        // Anything that is not an object is replaced by an empty one, so the tap handler later
        // reads an object in every case.
        request.content.userInfo = userInfo.is_object() ? userInfo : Json::object();
        request.content.defaultSound = true;
        // A badge sets the number on the icon and does not add to it, so the present number is
        // read first: with 2 showing, the request carries 3.
        request.content.badge = kivo::ApplicationNotifications::shared().applicationIconBadgeNumber() + 1;
        // 60 gives a single delivery after 60 seconds. With 0 or a negative number the trigger
        // stays unset, and the platform delivers the notification at once.
        if (timeInterval >= 1)
            request.trigger =
                kivo::UNTimeIntervalNotificationTrigger{static_cast<double>(timeInterval), false};
        const std::string identifier = request.identifier;
        // The success block waits for this completion, so the caller learns the identifier only
        // when the platform holds the request.
        UNUserNotificationCenter::currentNotificationCenter().addNotificationRequest(
            request, [identifier, sucBlock, failBlock](const std::optional<std::string>& error) {
                // A request the platform refused will never be delivered: saying so beats a
                // success nobody will see.
                if (error) {
                    if (failBlock) failBlock(kAddFail, "添加本地推送失败,error-->" + *error);
                    return;
                }
                if (sucBlock) sucBlock(identifier);
            });
    });
}

void KivoSDK_Notification::removeNotificationWithIdentifierID(const std::string& identifier,
                                                              const SucBlock& sucBlock,
                                                              const FailBlock& failBlock) {
    if (!initialised_) {
        if (failBlock) failBlock(kNotInitialised, kNotInitialisedText);
        return;
    }
    auto& center = UNUserNotificationCenter::currentNotificationCenter();
    // This list is for the log only. It arrives through a callback, and the removal below neither
    // waits for it nor uses it.
    center.getPendingNotificationRequestsWithCompletionHandler(
        [](const std::vector<kivo::UNNotificationRequest>& requests) {
            std::string ids;
            // The comma is put before every identifier but the first, so "a" and "b" are logged as
            // "a,b".
            for (const auto& r : requests) ids += (ids.empty() ? "" : ",") + r.identifier;
            KivoSDK_LoggerTool::logWithFormat("pending local notifications: " + ids);
        });
    // Only the removal is inside the try. The success block runs after it, so an exception thrown
    // by that block is not reported as a failed removal.
    try {
        center.removePendingNotificationRequestsWithIdentifiers({identifier});
    } catch (const std::exception& e) {
        if (failBlock)
            failBlock(kRemoveFail,
                      "删除PushID(" + identifier + ")本地推送失败,error-->" + std::string(e.what()));
        return;
    }
    if (sucBlock) sucBlock("删除PushID(" + identifier + ")本地推送成功");
}

void KivoSDK_Notification::removeAllNotification(const SucBlock& sucBlock, const FailBlock& failBlock) {
    if (!initialised_) {
        if (failBlock) failBlock(kNotInitialised, kNotInitialisedText);
        return;
    }
    // Concerns requests still waiting for their trigger; notifications already delivered stay on
    // the screen.
    UNUserNotificationCenter::currentNotificationCenter().removeAllPendingNotificationRequests();
    if (sucBlock) sucBlock(std::string("删除所有本地推送成功"));
}

// The engine gets the user information as JSON text, while the analytic event gets a description
// of it after a fixed prefix. Static, so that the delayed launch task can call it without holding
// the object.
void KivoSDK_Notification::dealNotificationRequest(const Json& userInfo) {
    KivoSDK::ShareInstance().sendMsgToEngine(std::string("jgPush"), std::string("notiInfo"),
                                             KivoSDK_Tool::getJsonStrWithDic(userInfo));
    KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(kNotificationEvent,
                                                      "接收到推送信息" + kivo::describe(userInfo));
}

void KivoSDK_Notification::userNotificationCenter_willPresentNotification(
    const kivo::UNNotification&, std::function<void(unsigned)> completion) {
    // The platform waits for this call to learn how to show a notification while the app is in
    // front. Nothing goes to the engine yet; that happens on the tap.
    if (completion) completion(kForegroundPresentation);
}

void KivoSDK_Notification::userNotificationCenter_didReceiveNotificationResponse(
    const kivo::UNNotificationResponse& response, std::function<void()> completion) {
    dealNotificationRequest(response.notification.request.content.userInfo);
    // Called last, because it tells the platform that the response has been dealt with.
    if (completion) completion();
}
