/*
 * Connects ad objects and the SDK entry to one installed service, and supplies a simulated service
 * that plays back scripted outcomes. A load or show goes from the ad object to the service, which
 * picks the result at once but reports it through a replaceable deliverer, so delegates hear of it
 * on whichever thread that deliverer uses. The ad object itself holds the ad that is ready, and
 * both loading and showing change it. The simulated service remembers the last object used for a
 * unit, so driver events such as a click reach only units that have been loaded or shown before.
 * Its settings sit behind one mutex, which is released before a delivery starts.
 */
#include "platform/applovin/AppLovinSdk.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/InstalledService.h"
#include "platform/foundation/ResetForTesting.h"

namespace kivo {

// Has no default case, so a compiler can warn when a new format lacks a label; the empty string
// after the switch covers values outside the enum.
std::string formatLabel(MAAdFormat format) {
    switch (format) {
        case MAAdFormat::Interstitial:
            return "INTER";
        case MAAdFormat::Rewarded:
            return "REWARDED";
        case MAAdFormat::Banner:
            return "BANNER";
        case MAAdFormat::MREC:
            return "MREC";
    }
    return "";
}

namespace {

std::string describeAd(const MAAdObject& ad) {
    return formatLabel(ad.format()) + " " + ad.adUnitIdentifier();
}

}  // namespace

// --- ad objects ---

void MAAdObject::setDelegate(std::weak_ptr<MAAdDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

// Turns the weak reference into a strong one, so the receiver stays alive for the length of a
// callback. Returns null once the receiver is gone, which is why callers test the result before
// each event.
std::shared_ptr<MAAdDelegate> MAAdObject::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

// Passes a shared pointer to itself, so the object must already be owned by a shared_ptr; one
// built on the stack cannot load.
void MAAdObject::loadAd() {
    AppLovinService::shared().loadAd(selfPtr());
}

bool MAAdObject::isReady() const {
    std::lock_guard lock(mutex_);
    return loaded_.has_value();
}

std::optional<MAAd> MAAdObject::loadedAd() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

void MAAdObject::setLoadedAd(std::optional<MAAd> ad) {
    std::lock_guard lock(mutex_);
    loaded_ = std::move(ad);
}

std::shared_ptr<MAInterstitialAd> MAInterstitialAd::initWithAdUnitIdentifier(
    const std::string& adUnitIdentifier) {
    return std::make_shared<MAInterstitialAd>(adUnitIdentifier);
}

void MAInterstitialAd::showAd() {
    AppLovinService::shared().showAd(shared_from_this());
}

namespace {

struct RewardedAds {
    using ByUnit = std::map<std::string, std::shared_ptr<MARewardedAd>>;
    std::mutex mutex;
    ByUnit byUnit;
};

RewardedAds& rewardedAds() {
    // Allocated once and never freed, so the registry can still be used while other static objects
    // are being destroyed at exit.
    static auto* ads = new RewardedAds();
    return *ads;
}

// An ad a test loaded must not be ready in the next.
KIVO_RESET_FOR_TESTING(ResetStage::Platform, [] {
    // Declared before the lock, so it is destroyed after the lock is released. The ads are
    // therefore freed outside the registry mutex, and whatever their destruction triggers can use
    // the registry again.
    RewardedAds::ByUnit dropped;
    std::lock_guard lock(rewardedAds().mutex);
    dropped.swap(rewardedAds().byUnit);
});

}  // namespace

// Lookup and creation happen under one lock, so two threads asking for the same unit get the same
// object. The registry owns it: dropping the caller's pointer does not lose a loaded ad or the
// delegate setting.
std::shared_ptr<MARewardedAd> MARewardedAd::sharedWithAdUnitIdentifier(const std::string& adUnitIdentifier) {
    RewardedAds& ads = rewardedAds();
    std::lock_guard lock(ads.mutex);
    auto& slot = ads.byUnit[adUnitIdentifier];
    if (!slot) slot = std::make_shared<MARewardedAd>(adUnitIdentifier);
    return slot;
}

void MARewardedAd::showAd() {
    AppLovinService::shared().showAd(shared_from_this());
}

std::shared_ptr<MAAdView> MAAdView::initWithAdUnitIdentifier(const std::string& adUnitIdentifier,
                                                             MAAdFormat format) {
    return std::make_shared<MAAdView>(adUnitIdentifier, format);
}

void MAAdView::setExtraParameterForKey(const std::string& key, const std::string& value) {
    // A repeated key replaces the earlier value. The map has no lock, as refreshMutex_ covers only
    // the auto-refresh flag, so keep access on the main thread.
    extraParameters_[key] = value;
}

std::optional<std::string> MAAdView::extraParameter(const std::string& key) const {
    auto it = extraParameters_.find(key);
    if (it == extraParameters_.end()) return std::nullopt;
    return it->second;
}

void MAAdView::startAutoRefresh() {
    {
        // The lock ends before the service is called, so a service may ask isAutoRefreshing() from
        // within the call without blocking on this mutex, and it sees the new value.
        std::lock_guard lock(refreshMutex_);
        autoRefresh_ = true;
    }
    AppLovinService::shared().setAutoRefresh(std::static_pointer_cast<MAAdView>(shared_from_this()), true);
}

void MAAdView::stopAutoRefresh() {
    {
        std::lock_guard lock(refreshMutex_);
        autoRefresh_ = false;
    }
    AppLovinService::shared().setAutoRefresh(std::static_pointer_cast<MAAdView>(shared_from_this()), false);
}

bool MAAdView::isAutoRefreshing() const {
    std::lock_guard lock(refreshMutex_);
    return autoRefresh_;
}

std::shared_ptr<MAAdObject> MAAdView::selfPtr() {
    return std::static_pointer_cast<MAAdView>(shared_from_this());
}

// --- entry ---

ALSdk& ALSdk::shared() {
    // The entry holds no state and looks up the service on each call, so installing another
    // service takes effect for callers that already hold this reference.
    static ALSdk sdk;
    return sdk;
}

void ALSdk::setVerboseLoggingEnabled(bool enabled) {
    AppLovinService::shared().setVerboseLoggingEnabled(enabled);
}

void ALSdk::setTermsAndPrivacyPolicyFlowEnabled(bool enabled) {
    AppLovinService::shared().setTermsAndPrivacyPolicyFlowEnabled(enabled);
}

void ALSdk::initializeWithConfiguration(const ALSdkInitializationConfiguration& configuration,
                                        Completion completion) {
    AppLovinService::shared().initialize(configuration, std::move(completion));
}

void ALSdk::showMediationDebugger() {
    AppLovinService::shared().showMediationDebugger();
}

AppLovinService& AppLovinService::shared() {
    return InstalledService<AppLovinService>::global().getOr(
        [] { return std::make_shared<SimulatedAppLovin>(); });
}

void AppLovinService::install(std::shared_ptr<AppLovinService> service) {
    InstalledService<AppLovinService>::global().install(std::move(service));
}

// --- simulated client ---

SimulatedAppLovin::Deliverer SimulatedAppLovin::onMainQueue() {
    return [](std::function<void()> task) { MainQueue::shared().async(std::move(task)); };
}

SimulatedAppLovin::Deliverer SimulatedAppLovin::immediately() {
    return [](std::function<void()> task) { task(); };
}

SimulatedAppLovin::Deliverer SimulatedAppLovin::onThread(std::string name) {
    // The returned function shares ownership of the queue, so the queue lives as long as some copy
    // of the deliverer does, including the copy deliver() makes for a single call.
    auto queue = std::make_shared<WorkQueue>(std::move(name), 1);
    return [queue](std::function<void()> task) { queue->async(std::move(task)); };
}

SimulatedAppLovin::LoadOutcome SimulatedAppLovin::LoadOutcome::filled(std::string network, double revenue) {
    LoadOutcome o;
    o.networkName = std::move(network);
    o.revenue = revenue;
    return o;
}

SimulatedAppLovin::LoadOutcome SimulatedAppLovin::LoadOutcome::noFill(int64_t code, std::string message) {
    LoadOutcome o;
    o.fill = false;
    o.error = {code, std::move(message)};
    return o;
}

SimulatedAppLovin::SimulatedAppLovin() : deliverer_(onMainQueue()) {}

SimulatedAppLovin::~SimulatedAppLovin() = default;

void SimulatedAppLovin::journal(std::string name, std::string detail) {
    journal_.record(std::move(name), std::move(detail));
}

// Copies the deliverer under the lock and runs it outside. An immediate deliverer runs the task
// right here, and that task may lock mutex_ itself or call back into loadAd or showAd, which would
// deadlock if the lock were still held.
void SimulatedAppLovin::deliver(std::function<void()> task) {
    Deliverer deliverer;
    {
        std::lock_guard lock(mutex_);
        deliverer = deliverer_;
    }
    deliverer(std::move(task));
}

void SimulatedAppLovin::setVerboseLoggingEnabled(bool enabled) {
    journal("setVerboseLoggingEnabled", enabled ? "1" : "0");
    std::lock_guard lock(mutex_);
    verbose_ = enabled;
}

void SimulatedAppLovin::setTermsAndPrivacyPolicyFlowEnabled(bool enabled) {
    journal("setTermsAndPrivacyPolicyFlowEnabled", enabled ? "1" : "0");
    std::lock_guard lock(mutex_);
    termsFlow_ = enabled;
}

// Has three endings: a scripted failure throws from this call, a held start stores the completion
// for completeInitialize, and otherwise the completion is delivered. The call is journaled in all
// three cases.
void SimulatedAppLovin::initialize(const ALSdkInitializationConfiguration& configuration,
                                   ALSdk::Completion completion) {
    journal("initialize", configuration.sdkKey + " " + configuration.mediationProvider);
    bool hold;
    {
        std::lock_guard lock(mutex_);
        // The script is cleared before the throw, so it fails one call only. A failed start leaves
        // configuration_ at its previous value and drops the completion without running it.
        if (failInitialize_) {
            std::string reason = std::move(*failInitialize_);
            failInitialize_.reset();
            throw ALException(reason);
        }
        configuration_ = configuration;
        hold = holdInitialize_;
        // Stored under the same lock that read the hold flag, so completeInitialize cannot slip in
        // between and miss this completion.
        if (hold) heldCompletions_.push_back(std::move(completion));
    }
    if (hold) return;
    // The task keeps a plain pointer to this client, so the client must outlive the delivery. The
    // flag is set before the completion runs, which lets the completion see isInitialized() as
    // true.
    deliver([this, completion = std::move(completion)] {
        {
            std::lock_guard lock(mutex_);
            initialized_ = true;
        }
        if (completion) completion(ALSdkConfiguration{"US"});
    });
}

void SimulatedAppLovin::showMediationDebugger() {
    journal("showMediationDebugger", "");
    Console::log("AppLovin MAX: would show the mediation debugger");
}

void SimulatedAppLovin::track(const std::shared_ptr<MAAdObject>& ad) {
    std::lock_guard lock(mutex_);
    // The newest object wins when several share a unit. The reference is weak, so tracking does
    // not keep a discarded ad alive, and latest() then returns null for it.
    latest_[ad->adUnitIdentifier()] = ad;
}

std::shared_ptr<MAAdObject> SimulatedAppLovin::latest(const std::string& adUnitIdentifier) const {
    std::lock_guard lock(mutex_);
    auto it = latest_.find(adUnitIdentifier);
    return it == latest_.end() ? nullptr : it->second.lock();
}

// Queued outcomes come first, then the standing failure, then the default fill. For example, with
// one filled outcome pushed and setAlwaysFail set, the first load fills and the second fails.
SimulatedAppLovin::LoadOutcome SimulatedAppLovin::nextLoadOutcome(const std::string& adUnitIdentifier) {
    std::lock_guard lock(mutex_);
    auto& queued = loadOutcomes_[adUnitIdentifier];
    if (!queued.empty()) {
        LoadOutcome outcome = queued.front();
        queued.erase(queued.begin());
        return outcome;
    }
    if (auto it = alwaysFail_.find(adUnitIdentifier); it != alwaysFail_.end()) {
        return LoadOutcome::noFill(it->second.code, it->second.message);
    }
    return LoadOutcome::filled(defaultNetwork_, defaultRevenue_);
}

void SimulatedAppLovin::loadAd(const std::shared_ptr<MAAdObject>& ad) {
    if (!ad) return;
    journal("loadAd", describeAd(*ad));
    track(ad);
    // Chosen at the time of the call, not at delivery, so outcomes are used up in the order of the
    // loadAd calls and later scripting does not change a pending load.
    LoadOutcome outcome = nextLoadOutcome(ad->adUnitIdentifier());
    deliver([ad, outcome] {
        if (outcome.fill) {
            MAAd served{ad->adUnitIdentifier(), ad->format(), outcome.networkName, outcome.revenue};
            // Stored before the delegate is told, so a receiver that shows the ad from within
            // didLoadAd finds it ready.
            ad->setLoadedAd(served);
            if (auto d = ad->delegate()) d->didLoadAd(served);
        } else {
            // An ad view keeps showing its previous ad when a refresh does not fill.
            if (!dynamic_cast<MAAdView*>(ad.get())) ad->setLoadedAd(std::nullopt);
            if (auto d = ad->delegate())
                d->didFailToLoadAdForAdUnitIdentifier(ad->adUnitIdentifier(), outcome.error);
        }
    });
}

// Takes the held ad, then reports either a display failure or a display followed, when auto-close
// is on, by a reward for rewarded ads and a hide. A failed show uses up the ad as well.
void SimulatedAppLovin::showAd(const std::shared_ptr<MAAdObject>& ad) {
    if (!ad) return;
    journal("showAd", describeAd(*ad));
    track(ad);
    std::optional<MAAd> loaded = ad->loadedAd();
    std::optional<MAError> failure;
    bool autoClose;
    {
        std::lock_guard lock(mutex_);
        if (auto it = showFailures_.find(ad->adUnitIdentifier()); it != showFailures_.end()) {
            failure = it->second;
            // A scripted failure is removed by this show even if no ad was loaded; in that case
            // the "Ad not ready" error below replaces it.
            showFailures_.erase(it);
        }
        autoClose = autoClose_;
    }
    if (!loaded) {
        failure = MAError{-24, "Ad not ready"};
        // The failure event needs an ad to report, so one is built from the unit and format, with
        // no network and zero revenue.
        loaded = MAAd{ad->adUnitIdentifier(), ad->format(), "", 0};
    }
    // A full-screen ad shows once; the next show needs a new load.
    ad->setLoadedAd(std::nullopt);
    const MAAd shown = *loaded;
    if (failure) {
        deliver([ad, shown, error = *failure] {
            if (auto d = ad->delegate()) d->didFailToDisplayAd(shown, error);
        });
        return;
    }
    Console::log("AppLovin MAX: showing " + describeAd(*ad) + " from " + shown.networkName);
    deliver([ad, shown] {
        if (auto d = ad->delegate()) d->didDisplayAd(shown);
    });
    if (!autoClose) {
        // The driver's events use the ad on screen.
        ad->setLoadedAd(shown);
        return;
    }
    if (ad->format() == MAAdFormat::Rewarded) {
        // Queued between display and hide, so with a deliverer that keeps order the receiver
        // learns of the reward before the ad closes. Receivers that do not also implement
        // MARewardedAdDelegate are skipped.
        deliver([ad, shown] {
            if (auto r = std::dynamic_pointer_cast<MARewardedAdDelegate>(ad->delegate()))
                r->didRewardUserForAd(shown, {"coins", 1});
        });
    }
    deliver([ad, shown] {
        if (auto d = ad->delegate()) d->didHideAd(shown);
    });
}

// Only records the call; no timer runs here. New loads come from refresh(), which reads the view's
// own flag.
void SimulatedAppLovin::setAutoRefresh(const std::shared_ptr<MAAdView>& view, bool enabled) {
    if (!view) return;
    journal(enabled ? "startAutoRefresh" : "stopAutoRefresh", describeAd(*view));
}

void SimulatedAppLovin::setDeliverer(Deliverer deliverer) {
    std::lock_guard lock(mutex_);
    // An empty deliverer restores the main queue, so deliver() does not end up calling an empty
    // function.
    deliverer_ = deliverer ? std::move(deliverer) : onMainQueue();
}

void SimulatedAppLovin::failNextInitialize(std::string reason) {
    std::lock_guard lock(mutex_);
    failInitialize_ = std::move(reason);
}

void SimulatedAppLovin::setHoldInitialize(bool hold) {
    std::lock_guard lock(mutex_);
    holdInitialize_ = hold;
}

bool SimulatedAppLovin::completeInitialize() {
    std::vector<ALSdk::Completion> completions;
    {
        std::lock_guard lock(mutex_);
        // Takes the whole batch under the lock, so each held completion is delivered once even if
        // this is called again meanwhile. The hold setting stays on, and later initialisations
        // wait for another call.
        completions.swap(heldCompletions_);
        if (completions.empty()) return false;
        initialized_ = true;
    }
    for (auto& completion : completions) {
        deliver([completion] {
            if (completion) completion(ALSdkConfiguration{"US"});
        });
    }
    return true;
}

bool SimulatedAppLovin::isInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

void SimulatedAppLovin::pushLoadOutcome(const std::string& adUnitIdentifier, LoadOutcome outcome) {
    std::lock_guard lock(mutex_);
    loadOutcomes_[adUnitIdentifier].push_back(std::move(outcome));
}

// Does not touch outcomes already pushed for the unit; those are still served first.
void SimulatedAppLovin::setAlwaysFail(const std::string& adUnitIdentifier, std::optional<MAError> error) {
    std::lock_guard lock(mutex_);
    if (error) {
        alwaysFail_[adUnitIdentifier] = *error;
    } else {
        alwaysFail_.erase(adUnitIdentifier);
    }
}

void SimulatedAppLovin::setDefaultFill(std::string networkName, double revenue) {
    std::lock_guard lock(mutex_);
    defaultNetwork_ = std::move(networkName);
    defaultRevenue_ = revenue;
}

void SimulatedAppLovin::failNextShow(const std::string& adUnitIdentifier, MAError error) {
    std::lock_guard lock(mutex_);
    // Keeps one failure per unit: a second call before the next show replaces the first, unlike
    // pushed load outcomes, which queue up.
    showFailures_[adUnitIdentifier] = std::move(error);
}

void SimulatedAppLovin::setAutoClose(bool autoClose) {
    std::lock_guard lock(mutex_);
    autoClose_ = autoClose;
}

// Copies the ad now, so the event still carries it if the object is cleared before a queued
// delivery runs. True means the event was handed to the deliverer, not that a delegate received
// it.
bool SimulatedAppLovin::deliverWithAd(const std::string& adUnitIdentifier,
                                      std::function<void(MAAdObject&, const MAAd&)> event) {
    auto ad = latest(adUnitIdentifier);
    if (!ad) return false;
    auto loaded = ad->loadedAd();
    if (!loaded) return false;
    deliver([ad, shown = *loaded, event = std::move(event)] { event(*ad, shown); });
    return true;
}

bool SimulatedAppLovin::click(const std::string& adUnitIdentifier) {
    return deliverWithAd(adUnitIdentifier, [](MAAdObject& ad, const MAAd& shown) {
        if (auto d = ad.delegate()) d->didClickAd(shown);
    });
}

bool SimulatedAppLovin::reward(const std::string& adUnitIdentifier, MAReward reward) {
    return deliverWithAd(adUnitIdentifier, [reward](MAAdObject& ad, const MAAd& shown) {
        if (auto r = std::dynamic_pointer_cast<MARewardedAdDelegate>(ad.delegate()))
            r->didRewardUserForAd(shown, reward);
    });
}

bool SimulatedAppLovin::hide(const std::string& adUnitIdentifier) {
    // Fetched separately because deliverWithAd reports only success, and the object is needed
    // afterwards to clear its ad. Ad views are left alone, as they keep the ad they show.
    auto ad = latest(adUnitIdentifier);
    const bool delivered = deliverWithAd(adUnitIdentifier, [](MAAdObject& hidden, const MAAd& shown) {
        if (auto d = hidden.delegate()) d->didHideAd(shown);
    });
    // A closed full-screen ad is gone.
    if (delivered && ad && !dynamic_cast<MAAdView*>(ad.get())) ad->setLoadedAd(std::nullopt);
    return delivered;
}

bool SimulatedAppLovin::expand(const std::string& adUnitIdentifier) {
    return deliverWithAd(adUnitIdentifier, [](MAAdObject& ad, const MAAd& shown) {
        if (auto v = std::dynamic_pointer_cast<MAAdViewAdDelegate>(ad.delegate())) v->didExpandAd(shown);
    });
}

bool SimulatedAppLovin::collapse(const std::string& adUnitIdentifier) {
    return deliverWithAd(adUnitIdentifier, [](MAAdObject& ad, const MAAd& shown) {
        if (auto v = std::dynamic_pointer_cast<MAAdViewAdDelegate>(ad.delegate())) v->didCollapseAd(shown);
    });
}

bool SimulatedAppLovin::refresh(const std::string& adUnitIdentifier) {
    // Gives null both when the unit has no live object and when its latest one is a full-screen
    // ad, so one test covers both. Views start with auto-refresh on and can be refreshed without
    // startAutoRefresh, once a load has made them known.
    auto view = std::dynamic_pointer_cast<MAAdView>(latest(adUnitIdentifier));
    if (!view || !view->isAutoRefreshing()) return false;
    loadAd(view);
    return true;
}

std::vector<SimulatedAppLovin::Call> SimulatedAppLovin::calls() const {
    return journal_.calls();
}

std::vector<std::string> SimulatedAppLovin::callNames() const {
    return journal_.names();
}

bool SimulatedAppLovin::verboseLoggingEnabled() const {
    std::lock_guard lock(mutex_);
    return verbose_;
}

bool SimulatedAppLovin::termsAndPrivacyPolicyFlowEnabled() const {
    std::lock_guard lock(mutex_);
    return termsFlow_;
}

std::optional<ALSdkInitializationConfiguration> SimulatedAppLovin::lastConfiguration() const {
    std::lock_guard lock(mutex_);
    return configuration_;
}

}  // namespace kivo
