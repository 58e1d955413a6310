/*
 * Drives the AppsFlyer client through one process-wide object that is both its delegate and the
 * observer of the app's URL and user-activity notifications. Outgoing, initThirdSDK starts the
 * client from the configuration, and the event methods rename fields, log the event and answer
 * from the client's completion. Incoming, opened links are passed to the client, whose conversion
 * and deep-link callbacks go on to the engine, to the analytics or to both. g_started and
 * subscribed_ carry the state between calls; initData has to run before links can arrive.
 */
#include "adapters/appsflyer/KivoSDK_Appsflyer_Processor.h"

#include <atomic>
#include <exception>

#include "adapters/appsflyer/KivoSDK_Appsflyer_Cp.h"
#include "core/KivoSDK.h"
#include "core/config/KivoSDK_Cofing.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Listener.h"
#include "core/tools/KivoSDK_Tool.h"
#include "platform/apptracking/AppTracking.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/ResetForTesting.h"

using kivo::Json;
using kivo::OptText;

namespace {

constexpr int kDeepLinkEvent = 12201;
constexpr int kConversionEvent = 12202;
constexpr int kConversionFailEvent = 12203;
// Shared by both attribution callbacks; the bracketed callback name at the front of the text tells
// them apart.
constexpr int kOtherEvent = 99999;

// Set when a start completes, with or without an error; written on the client's thread.
std::atomic<bool> g_started{false};

// Gives a missing value and an empty one the same result, an empty string, so that the caller
// needs just one test.
std::string configText(const Json& dic, const char* key) {
    auto value = KivoSDK_Cofing::getValueFromConfig(dic, key);
    return KivoSDK_Tool::isEmpty(value) ? std::string() : value->get<std::string>();
}

// "%@" of an error's user information: "(null)" when it has none.
std::string userInfoText(const kivo::AppsFlyerError& error) {
    return error.userInfo ? kivo::describe(*error.userInfo) : std::string("(null)");
}

// Moves the value under from to to; a missing value leaves to out.
void rekey(Json& dic, const Json& source, const char* from, const char* to) {
    // Reads from source and not from dic, so the erase cannot lose the value. With source {"uid":
    // "u7"}, from "uid" and to "kivo_param_1", dic loses "uid" and gains "kivo_param_1": "u7".
    // Without "uid" in source, dic gets no new entry.
    dic.erase(from);
    if (auto value = KivoSDK_Tool::getValueFromDicWithDic(source, from)) dic[to] = *value;
}

}  // namespace

// The shared pointer is allocated once and never freed, so the weak delegates given to the client
// do not expire, and shared_from_this in initThirdSDK has an owner to share.
KivoSDK_Appsflyer_Processor& KivoSDK_Appsflyer_Processor::ShareInstance() {
    // Held by a shared pointer so that the client can hold it as its delegate weakly.
    static auto* instance =
        new std::shared_ptr<KivoSDK_Appsflyer_Processor>(std::make_shared<KivoSDK_Appsflyer_Processor>());
    return **instance;
}

KivoSDK_Appsflyer_Processor::~KivoSDK_Appsflyer_Processor() {
    kivo::NotificationCenter::defaultCenter().removeObserver(static_cast<const kivo::Object*>(this));
}

// The exchange sets the flag and reads its old value in one step, so two callers at once cannot
// both register.
void KivoSDK_Appsflyer_Processor::initData() {
    // A second set-up must not hand every URL to the client twice.
    if (subscribed_.exchange(true)) return;
    KivoSDK_AppLifeCycle_Listener::registerAppLifeCycleListener(this);
    KivoSDK_AppLifeCycle_Listener::registerAppDelegateListener(this);
}

void KivoSDK_Appsflyer_Processor::resetForTesting() {
    auto& processor = ShareInstance();
    kivo::NotificationCenter::defaultCenter().removeObserver(static_cast<const kivo::Object*>(&processor));
    // Cleared together with the removal of the observer: with the flag still set, the next
    // initData would return early and links would no longer arrive.
    processor.subscribed_ = false;
    g_started.store(false);
}

KIVO_RESET_FOR_TESTING(kivo::ResetStage::Partner, [] { KivoSDK_Appsflyer_Processor::resetForTesting(); });

bool KivoSDK_Appsflyer_Processor::isStarted() {
    return g_started.load();
}

void KivoSDK_Appsflyer_Processor::ATTSupport() {
    // Set before the client starts, so that the start can hold back its first report until the
    // player has answered the permission request or the time is up.
    kivo::AppsFlyerLib::shared().waitForATTUserAuthorizationWithTimeoutInterval(kTrackingWaitSeconds);
    kivo::ATTrackingManager::shared().requestTrackingAuthorizationWithCompletionHandler(
        [](kivo::ATTrackingManagerAuthorizationStatus status) {
            // The status is just logged; the client learns the player's choice from the system.
            kivo::Console::log("Status: " + std::to_string(static_cast<uint64_t>(status)));
        });
}

void KivoSDK_Appsflyer_Processor::initThirdSDK(const SucBlock& sucBlock, const FailBlock& failBlock) {
    if (g_started.load()) {
        if (sucBlock) sucBlock(std::string("appsflyer已初始化"));
        return;
    }
    auto& client = kivo::AppsFlyerLib::shared();
    client.setIsDebug(false);
    const Json dic = KivoSDK_Cofing::ShareInstance().getValueForInfoPlistWithKey(KivoSDK_Appsflyer_Tag);
    const std::string devKey = configText(dic, "Dev_Key");
    const std::string appId = configText(dic, "App_Id");
    // One missing value is enough: with "Dev_Key" set and "App_Id" absent, the call fails with
    // kCodeNoConfig before the client gets a key, a delegate or a start.
    if (devKey.empty() || appId.empty()) {
        if (failBlock)
            failBlock(kCodeNoConfig, std::string("配置信息为空（appsflyer_dev_Key/appsflyer_app_id 为空）"));
        return;
    }
    client.setAppsFlyerDevKey(devKey);
    client.setAppleAppID(appId);
    auto self = ShareInstance().shared_from_this();
    // Both delegates are in place before the start, because conversion data and deep links may
    // arrive as soon as the client runs. They are weak, so the client does not own this object.
    client.setDelegate(std::weak_ptr<kivo::AppsFlyerLibDelegate>(self));
    client.setDeepLinkDelegate(std::weak_ptr<kivo::AppsFlyerDeepLinkDelegate>(self));
    // The completion runs after this method may have returned, so it holds both blocks by value.
    client.startWithCompletionHandler(
        [sucBlock, failBlock](const std::optional<Json>& dictionary,
                              const std::optional<kivo::AppsFlyerError>& error) {
            g_started.store(true);
            if (error) {
                if (failBlock)
                    failBlock(kCodeStartFailed, "appsflyer初始化失败 reson:" + error->description());
            } else if (dictionary && sucBlock) {
                sucBlock(std::string("appsflyer初始化成功"));
            }
        });
}

// Reports a purchase in two forms at once: revenue and currency as values of their own, and the
// whole renamed event as JSON text in af_content. For {"revenue": "4.99", "currency": "USD",
// "uid": "u1", "goods_id": "g9"}, af_revenue is "4.99", af_currency is "USD", and the text carries
// "kivo_param_1": "u1" and "kivo_param_3": "g9" in place of "uid" and "goods_id".
void KivoSDK_Appsflyer_Processor::eventReport_purchaseEvent(const std::optional<Json>& event,
                                                            const SucBlock& sucBlock,
                                                            const FailBlock& failBlock) {
    try {
        const Json stamped = reSetEventValue(event);
        // Changes go into this second object while stamped stays as it was, since rekey reads each
        // value from stamped.
        Json rekeyed = KivoSDK_Tool::getMutDicWithDic(stamped);
        rekey(rekeyed, stamped, "uid", "kivo_param_1");
        rekey(rekeyed, stamped, "kivo_order_id", "kivo_param_2");
        rekey(rekeyed, stamped, "goods_id", "kivo_param_3");
        rekey(rekeyed, stamped, "app_order_id", "kivo_param_4");
        // If the event cannot be turned into text, af_content is empty and the purchase is still
        // reported with its revenue and currency.
        const std::string content = KivoSDK_Tool::getJsonStrWithDicNoOptions(rekeyed).value_or("");
        Json values =
            kivo::dictOf({{"af_revenue", KivoSDK_Tool::getValueFromDicWithDic(rekeyed, "revenue")},
                          {"af_currency", KivoSDK_Tool::getValueFromDicWithDic(rekeyed, "currency")},
                          {"af_content", Json(content)}});
        kivo::AppsFlyerLib::shared().logEventWithEventName(
            "af_purchase", values,
            [sucBlock, failBlock](const std::optional<Json>&,
                                  const std::optional<kivo::AppsFlyerError>& error) {
                // A failure the client reports arrives here; an exception raised while the event
                // is built or handed over goes to the catch below. Both answer with
                // kCodePurchaseFailed.
                if (error) {
                    if (failBlock)
                        failBlock(kCodePurchaseFailed,
                                  "appsflyer 购买事件上报失败,reason：" + error->description());
                } else if (sucBlock) {
                    sucBlock(std::string("appsflyer 购买事件上报成功"));
                }
            });
    } catch (const std::exception& e) {
        if (failBlock)
            failBlock(kCodePurchaseFailed, std::string("appsflyer 购买事件上报失败,reason：") + e.what());
    }
}

void KivoSDK_Appsflyer_Processor::eventReport_customEvent(const OptText& eventName,
                                                          const std::optional<Json>& info,
                                                          const SucBlock& sucBlock,
                                                          const FailBlock& failBlock) {
    // Taken outside the try because the catch block needs it too; a missing name becomes an empty
    // string.
    const std::string name = eventName.value_or("");
    try {
        const Json stamped = reSetEventValue(info);
        // Unlike a purchase, the fields are sent side by side and not as one JSON text, and just
        // "uid" is renamed; a "goods_id" keeps its name.
        Json values = stamped;
        rekey(values, stamped, "uid", "kivo_param_1");
        kivo::AppsFlyerLib::shared().logEventWithEventName(
            name, values,
            [name, sucBlock, failBlock](const std::optional<Json>&,
                                        const std::optional<kivo::AppsFlyerError>& error) {
                if (error) {
                    if (failBlock)
                        failBlock(kCodeCustomFailed,
                                  "appsflyer 自定义事件" + name + "上报失败,reason：" + error->description());
                } else if (sucBlock) {
                    sucBlock("appsflyer 自定义事件" + name + "上报成功");
                }
            });
    } catch (const std::exception& e) {
        if (failBlock)
            failBlock(kCodeCustomFailed, "appsflyer 自定义事件" + name + "上报失败,reason：" + e.what());
    }
}

// Answers within the call from the id the client holds; the failure block is not used.
void KivoSDK_Appsflyer_Processor::getAppsFlyerIDWithSucBlock(const SucBlock& sucBlock, const FailBlock&) {
    if (sucBlock) sucBlock(kivo::AppsFlyerLib::shared().getAppsFlyerUID());
}

void KivoSDK_Appsflyer_Processor::onOpenURL(const kivo::Notification& notification) {
    // An exception stops here, so it does not travel back into the code that delivered the
    // notification.
    try {
        auto url = notification.text("url");
        if (!url) return;
        Json options = Json::object();
        if (const std::any* value = notification.value("options")) {
            // The pointer form of any_cast gives null for another type instead of throwing, so
            // unexpected options leave the empty object and the URL is still handed on.
            if (const auto* json = std::any_cast<kivo::UIApplicationOpenURLOptions>(value)) options = *json;
        }
        kivo::AppsFlyerLib::shared().handleOpenUrl(*url, options);
    } catch (const std::exception&) {
    }
}

void KivoSDK_Appsflyer_Processor::continueUserActivity(const kivo::Notification& notification) {
    try {
        const std::any* value = notification.value("userActivity");
        // A missing entry and one of another type both end as null, and the notification is
        // ignored.
        const auto* activity = value ? std::any_cast<kivo::NSUserActivity>(value) : nullptr;
        if (!activity) return;
        kivo::AppsFlyerLib::shared().continueUserActivity(*activity, {});
    } catch (const std::exception&) {
    }
}

// Sends the same text twice: to the engine as kivo/deepLink, the message didResolveDeepLink also
// uses for direct links, and to the analytics as kConversionEvent.
void KivoSDK_Appsflyer_Processor::onConversionDataSuccess(const Json& conversionInfo) {
    const std::string text = KivoSDK_Tool::getJsonStrWithDic(conversionInfo);
    KivoSDK::ShareInstance().sendMsgToEngine(std::string("kivo"), std::string("deepLink"), text);
    KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(kConversionEvent, text);
}

void KivoSDK_Appsflyer_Processor::onConversionDataFail(const kivo::AppsFlyerError& error) {
    // Goes to the analytics alone; the engine gets no message about the failure.
    KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(kConversionFailEvent,
                                                      "【onConversionDataFail】" + userInfoText(error));
}

// Reports to the analytics only; the engine's deepLink message comes from onConversionDataSuccess
// and didResolveDeepLink.
void KivoSDK_Appsflyer_Processor::onAppOpenAttribution(const Json& attributionData) {
    KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(
        kOtherEvent, "【onAppOpenAttribution】" + KivoSDK_Tool::getJsonStrWithDic(attributionData));
}

void KivoSDK_Appsflyer_Processor::onAppOpenAttributionFailure(const kivo::AppsFlyerError& error) {
    KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(
        kOtherEvent, "【onAppOpenAttributionFailure】" + userInfoText(error));
}

void KivoSDK_Appsflyer_Processor::didResolveDeepLink(const kivo::AppsFlyerDeepLinkResult& result) {
    const auto& link = result.deepLink;
    // A deferred link (an install through a link) reaches the engine with the conversion data.
    if (result.status == kivo::AFSDKDeepLinkResultStatus::Found && link && !link->isDeferred) {
        // Reached only for a link that was found and is not deferred, so an install through a link
        // does not give the engine the same link from here as well.
        KivoSDK::ShareInstance().sendMsgToEngine(std::string("kivo"), std::string("deepLink"),
                                                 KivoSDK_Tool::getJsonStrWithDic(link->clickEvent));
    }
    // Built for every result, found or not, with text for each field. Without a link and an error,
    // "error" is "(null)", "clickEvent" and "deeplinkValue" are empty and "isDeferred" is "0". The
    // click event is nested as JSON text, not as an object.
    Json report = {
        {"status", std::to_string(static_cast<uint64_t>(result.status))},
        {"error", result.error ? userInfoText(*result.error) : std::string("(null)")},
        {"clickEvent", link ? KivoSDK_Tool::getJsonStrWithDic(link->clickEvent) : std::string()},
        {"isDeferred", link && link->isDeferred ? "1" : "0"},
        {"deeplinkValue", link ? link->deeplinkValue.value_or("") : std::string()},
    };
    KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(kDeepLinkEvent,
                                                      KivoSDK_Tool::getJsonStrWithDic(report));
}
