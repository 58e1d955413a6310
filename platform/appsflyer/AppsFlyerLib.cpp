/*
 * Simulates an attribution client inside the process: setters store configuration, and starts,
 * events and opened addresses get scripted or bundled outcomes instead of network answers.
 * Callbacks to the app pass through deliver, which hands them to a replaceable deliverer, by
 * default one serial thread. One mutex guards the mutable state, and it is released before app
 * code or the journal is called, so a callback may call back into the client. Scripted failures
 * are single slots that the next matching call empties. Held starts wait in a list until
 * completeStart sends them down the same path as ordinary ones.
 */
#include "platform/appsflyer/AppsFlyerLib.h"

#include <chrono>
#include <random>

#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/InstalledService.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/PropertyList.h"

namespace kivo {
namespace {

// Gives one line of JSON for the journal. The replace handler substitutes invalid UTF-8, where the
// default handler would throw out of a mere log call.
std::string compact(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// "<milliseconds since 1970>-<19 digits>", the shape of the client's own ids.
std::string newUid() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    std::random_device device;
    std::mt19937_64 rng(device());
    // The lower bound already has 19 digits, so no padding is needed, and the upper bound still
    // fits in 64 unsigned bits.
    std::uniform_int_distribution<uint64_t> digits(1000000000000000000ull, 9999999999999999999ull);
    return std::to_string(ms) + "-" + std::to_string(digits(rng));
}

// Gives nothing when the file, the key or an object under it is missing. An empty dictionary still
// counts as data and is delivered.
std::optional<Json> bundleConversionData() {
    auto path = Bundle::pathForResource("AppsFlyer", "plist");
    if (!path) return std::nullopt;
    auto plist = readPropertyListFile(*path);
    if (!plist || !plist->is_object()) return std::nullopt;
    auto it = plist->find("ConversionData");
    if (it == plist->end() || !it->is_object()) return std::nullopt;
    return *it;
}

}  // namespace

// userInfo is left out of the text, so the journal does not show it.
std::string AppsFlyerError::description() const {
    return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + message + "\"";
}

AppsFlyerLib& AppsFlyerLib::shared() {
    return InstalledService<AppsFlyerLib>::global().getOr(
        [] { return std::make_shared<SimulatedAppsFlyer>(); });
}

void AppsFlyerLib::install(std::shared_ptr<AppsFlyerLib> client) {
    InstalledService<AppsFlyerLib>::global().install(std::move(client));
}

// The task finishes before the app's call returns, so no caller may hold mutex_ while delivering.
SimulatedAppsFlyer::Deliverer SimulatedAppsFlyer::immediately() {
    return [](std::function<void()> task) { task(); };
}

SimulatedAppsFlyer::Deliverer SimulatedAppsFlyer::onThread(std::string name) {
    // The returned function shares ownership of the queue, so the queue lives as long as some copy
    // of the deliverer does.
    auto queue = std::make_shared<WorkQueue>(std::move(name), 1);
    return [queue](std::function<void()> task) { queue->async(std::move(task)); };
}

SimulatedAppsFlyer::SimulatedAppsFlyer() : deliverer_(onThread("AppsFlyer")), uid_(newUid()) {}

// Copies the deliverer under the lock and runs it after release. With immediately() the task runs
// right here and may lock mutex_ itself, which would deadlock if it were still held.
void SimulatedAppsFlyer::deliver(std::function<void()> task) {
    Deliverer deliverer;
    {
        std::lock_guard lock(mutex_);
        deliverer = deliverer_;
    }
    deliverer(std::move(task));
}

void SimulatedAppsFlyer::setIsDebug(bool debug) {
    {
        std::lock_guard lock(mutex_);
        debug_ = debug;
    }
    journal_.record("setIsDebug", debug ? "1" : "0");
}

// The wait is only stored and journaled; a start does not consult it. The journal text has six
// decimals, so 60 becomes "60.000000".
void SimulatedAppsFlyer::waitForATTUserAuthorizationWithTimeoutInterval(double seconds) {
    {
        std::lock_guard lock(mutex_);
        attWait_ = seconds;
    }
    journal_.record("waitForATTUserAuthorization", std::to_string(seconds));
}

void SimulatedAppsFlyer::setAppsFlyerDevKey(const std::string& devKey) {
    {
        std::lock_guard lock(mutex_);
        devKey_ = devKey;
    }
    // The key stays out of the console.
    journal_.record("setAppsFlyerDevKey", devKey.empty() ? "(empty)" : "(set)");
}

void SimulatedAppsFlyer::setAppleAppID(const std::string& appId) {
    {
        std::lock_guard lock(mutex_);
        appId_ = appId;
    }
    journal_.record("setAppleAppID", appId);
}

void SimulatedAppsFlyer::setDelegate(std::weak_ptr<AppsFlyerLibDelegate> delegate) {
    {
        std::lock_guard lock(mutex_);
        delegate_ = std::move(delegate);
    }
    journal_.record("setDelegate");
}

void SimulatedAppsFlyer::setDeepLinkDelegate(std::weak_ptr<AppsFlyerDeepLinkDelegate> delegate) {
    {
        std::lock_guard lock(mutex_);
        deepLinkDelegate_ = std::move(delegate);
    }
    journal_.record("setDeepLinkDelegate");
}

// A scripted failure beats a hold: with both set, this start fails at once and the next one is
// held. The swap empties startFailure_, which is what limits the failure to one start.
void SimulatedAppsFlyer::startWithCompletionHandler(Completion completion) {
    std::optional<AppsFlyerError> failure;
    bool hold;
    {
        std::lock_guard lock(mutex_);
        failure.swap(startFailure_);
        hold = holdStart_ && !failure;
        if (hold) heldStarts_.push_back(completion);
    }
    journal_.record("start", hold ? "held" : failure ? failure->description() : "");
    if (hold) return;
    finishStart(std::move(completion), std::move(failure));
}

// Ends a start, whether it came directly or from the held list. A failure leaves started_ as it
// was, so an earlier success still shows. On success the flag is set before delivery, so
// isStarted() can be true before the completion has run.
void SimulatedAppsFlyer::finishStart(Completion completion, std::optional<AppsFlyerError> error) {
    std::optional<Json> conversion;
    if (!error) {
        std::lock_guard lock(mutex_);
        started_ = true;
    }
    if (!error) conversion = bundleConversionData();
    // Completion and conversion data share one task, which fixes their order: completion first.
    // The task keeps a plain this, so the client must still exist when it runs.
    deliver([this, completion = std::move(completion), error, conversion] {
        if (completion) {
            if (error) {
                completion(std::nullopt, error);
            } else {
                completion(Json{{"status", "ok"}}, std::nullopt);
            }
        }
        // Also covers a failed start, because conversion is filled only on success.
        if (!conversion) return;
        std::shared_ptr<AppsFlyerLibDelegate> delegate;
        {
            std::lock_guard lock(mutex_);
            // The delegate is looked up when the task runs, so one set after the start call can
            // still receive the data.
            delegate = delegate_.lock();
        }
        if (delegate) delegate->onConversionDataSuccess(*conversion);
    });
}

// For a query of "deep_link_value=level5&src=mail" the result is Found, deeplinkValue is "level5"
// and clickEvent holds both parameters. The key's presence decides, not its value. A repeated name
// keeps its last value.
AppsFlyerDeepLinkResult SimulatedAppsFlyer::resolutionOf(const std::string& url) {
    AppsFlyerDeepLinkResult result;
    AppsFlyerDeepLink link;
    bool found = false;
    for (auto& [name, value] : queryItems(url)) {
        if (name == "deep_link_value") {
            found = true;
            link.deeplinkValue = value;
        }
        link.clickEvent[name] = value;
    }
    // Without the key, the collected parameters are dropped and the default NotFound result goes
    // back with no link.
    if (!found) return result;
    result.status = AFSDKDeepLinkResultStatus::Found;
    result.deepLink = std::move(link);
    return result;
}

// Parses on the caller's thread but looks up the delegate at delivery. Addresses that are not
// found are reported too.
void SimulatedAppsFlyer::resolve(const std::string& url) {
    AppsFlyerDeepLinkResult result = resolutionOf(url);
    deliver([this, result] {
        std::shared_ptr<AppsFlyerDeepLinkDelegate> delegate;
        {
            std::lock_guard lock(mutex_);
            delegate = deepLinkDelegate_.lock();
        }
        if (delegate) delegate->didResolveDeepLink(result);
    });
}

void SimulatedAppsFlyer::handleOpenUrl(const std::string& url, const Json&) {
    // The query may carry what only the app should read; the console gets the address alone.
    journal_.record("handleOpenUrl", withoutQuery(url));
    resolve(url);
}

void SimulatedAppsFlyer::continueUserActivity(const NSUserActivity& activity,
                                              const UserActivityRestorationHandler&) {
    journal_.record("continueUserActivity",
                    activity.activityType + " " + withoutQuery(activity.webpageURL.value_or("")));
    // An activity without a web address is journaled but tells the delegate nothing. The
    // restoration handler is not called.
    if (activity.webpageURL) resolve(*activity.webpageURL);
}

void SimulatedAppsFlyer::logEventWithEventName(const std::string& name, const Json& values,
                                               Completion completion) {
    std::optional<AppsFlyerError> failure;
    std::optional<std::string> raise;
    {
        std::lock_guard lock(mutex_);
        // Both slots are emptied by the same call. If both were set, the raise wins and the
        // failure is lost with it. The event is stored only when neither was set.
        failure.swap(eventFailure_);
        raise.swap(eventRaise_);
        if (!failure && !raise) events_.push_back({name, values});
    }
    // Journaled before the throw, so a raising call still leaves its entry, though its completion
    // never runs.
    journal_.record("logEvent", name + " " + compact(values));
    if (raise) throw AppsFlyerException(*raise);
    deliver([completion = std::move(completion), failure] {
        if (!completion) return;
        if (failure) {
            completion(std::nullopt, failure);
        } else {
            // Success passes an empty object rather than no dictionary.
            completion(Json::object(), std::nullopt);
        }
    });
}

std::string SimulatedAppsFlyer::getAppsFlyerUID() {
    // uid_ is const and set at construction, so it needs no lock.
    journal_.record("getAppsFlyerUID", uid_);
    return uid_;
}

void SimulatedAppsFlyer::setDeliverer(Deliverer deliverer) {
    std::lock_guard lock(mutex_);
    // An empty deliverer restores the default kind, on a newly made thread.
    deliverer_ = deliverer ? std::move(deliverer) : onThread("AppsFlyer");
}

void SimulatedAppsFlyer::failNextStart(AppsFlyerError error) {
    std::lock_guard lock(mutex_);
    startFailure_ = std::move(error);
}

// Turning the hold off affects later starts only; those already held still wait for completeStart.
void SimulatedAppsFlyer::setHoldStart(bool hold) {
    std::lock_guard lock(mutex_);
    holdStart_ = hold;
}

bool SimulatedAppsFlyer::completeStart() {
    std::vector<Completion> held;
    {
        std::lock_guard lock(mutex_);
        // Taking the whole list first lets finishStart lock mutex_ again, and a start held from
        // within a completion lands in the new list for a later call.
        held.swap(heldStarts_);
    }
    for (auto& completion : held) finishStart(std::move(completion), std::nullopt);
    // Moving the completions out leaves the element count unchanged, so this still tells whether
    // any start was held.
    return !held.empty();
}

void SimulatedAppsFlyer::failNextEvent(AppsFlyerError error) {
    std::lock_guard lock(mutex_);
    eventFailure_ = std::move(error);
}

void SimulatedAppsFlyer::raiseOnNextEvent(std::string reason) {
    std::lock_guard lock(mutex_);
    eventRaise_ = std::move(reason);
}

// Unlike finishStart, this takes the delegate now and keeps it alive until the callback has run.
// True means the callback was handed to the deliverer, not that it has finished. The other driver
// callbacks below work the same way.
bool SimulatedAppsFlyer::deliverConversionData(const Json& conversionInfo) {
    std::shared_ptr<AppsFlyerLibDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        delegate = delegate_.lock();
    }
    if (!delegate) return false;
    deliver([delegate, conversionInfo] { delegate->onConversionDataSuccess(conversionInfo); });
    return true;
}

bool SimulatedAppsFlyer::failConversionData(const AppsFlyerError& error) {
    std::shared_ptr<AppsFlyerLibDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        delegate = delegate_.lock();
    }
    if (!delegate) return false;
    deliver([delegate, error] { delegate->onConversionDataFail(error); });
    return true;
}

bool SimulatedAppsFlyer::deliverAppOpenAttribution(const Json& attributionData) {
    std::shared_ptr<AppsFlyerLibDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        delegate = delegate_.lock();
    }
    if (!delegate) return false;
    deliver([delegate, attributionData] { delegate->onAppOpenAttribution(attributionData); });
    return true;
}

bool SimulatedAppsFlyer::failAppOpenAttribution(const AppsFlyerError& error) {
    std::shared_ptr<AppsFlyerLibDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        delegate = delegate_.lock();
    }
    if (!delegate) return false;
    deliver([delegate, error] { delegate->onAppOpenAttributionFailure(error); });
    return true;
}

// Passes the result on unchanged, so it can report a Failure or a deferred link, which
// resolutionOf never produces. Only the deep-link delegate counts here.
bool SimulatedAppsFlyer::resolveDeepLink(const AppsFlyerDeepLinkResult& result) {
    std::shared_ptr<AppsFlyerDeepLinkDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        delegate = deepLinkDelegate_.lock();
    }
    if (!delegate) return false;
    deliver([delegate, result] { delegate->didResolveDeepLink(result); });
    return true;
}

bool SimulatedAppsFlyer::isStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

bool SimulatedAppsFlyer::isDebug() const {
    std::lock_guard lock(mutex_);
    return debug_;
}

// Empty until a wait has been set, which keeps "never called" apart from a wait of 0.
std::optional<double> SimulatedAppsFlyer::attWaitSeconds() const {
    std::lock_guard lock(mutex_);
    return attWait_;
}

std::string SimulatedAppsFlyer::devKey() const {
    std::lock_guard lock(mutex_);
    return devKey_;
}

std::string SimulatedAppsFlyer::appleAppId() const {
    std::lock_guard lock(mutex_);
    return appId_;
}

std::vector<SimulatedAppsFlyer::Event> SimulatedAppsFlyer::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

}  // namespace kivo
