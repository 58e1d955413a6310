#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/CallJournal.h"
#include "platform/uikit/ViewHierarchy.h"

namespace kivo {

// The AppLovin MAX mediation client: SDK start, full-screen ads (interstitial, rewarded) and ad
// views (banner, MREC), each reporting its life to an event receiver.

enum class MAAdFormat { Interstitial, Rewarded, Banner, MREC };
// "INTER", "REWARDED", "BANNER", "MREC".
std::string formatLabel(MAAdFormat format);

// One served ad.
struct MAAd {
    std::string adUnitIdentifier;
    MAAdFormat format = MAAdFormat::Interstitial;
    std::string networkName;  // the mediated network that filled
    double revenue = 0;       // in US dollars
};

struct MAError {
    int64_t code = 0;
    std::string message;
};

struct MAReward {
    std::string label;
    int64_t amount = 0;
};

// What the client raises when it is misused.
class ALException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Events of every ad object, on the thread the client delivers them on (the main thread on the
// device).
class MAAdDelegate {
public:
    virtual ~MAAdDelegate() = default;
    virtual void didLoadAd(const MAAd& ad) = 0;
    virtual void didFailToLoadAdForAdUnitIdentifier(const std::string& adUnitIdentifier,
                                                    const MAError& error) = 0;
    virtual void didDisplayAd(const MAAd& ad) = 0;
    virtual void didHideAd(const MAAd& ad) = 0;
    virtual void didClickAd(const MAAd& ad) = 0;
    virtual void didFailToDisplayAd(const MAAd& ad, const MAError& error) = 0;
};

// Optional extras of an event receiver, found on it by the client.
class MARewardedAdDelegate {
public:
    virtual ~MARewardedAdDelegate() = default;
    virtual void didRewardUserForAd(const MAAd& ad, const MAReward& reward) = 0;
};

class MAAdViewAdDelegate {
public:
    virtual ~MAAdViewAdDelegate() = default;
    virtual void didExpandAd(const MAAd& ad) = 0;
    virtual void didCollapseAd(const MAAd& ad) = 0;
};

// The state every ad object shares: its unit, format, the ad it holds ready and its event
// receiver (held weakly). Any thread.
class MAAdObject {
public:
    MAAdObject(std::string adUnitIdentifier, MAAdFormat format)
        : adUnitIdentifier_(std::move(adUnitIdentifier)), format_(format) {}
    virtual ~MAAdObject() = default;

    const std::string& adUnitIdentifier() const { return adUnitIdentifier_; }
    MAAdFormat format() const { return format_; }

    void setDelegate(std::weak_ptr<MAAdDelegate> delegate);
    std::shared_ptr<MAAdDelegate> delegate() const;

    void loadAd();
    // A full-screen ad is ready from its load until it is shown; an ad view keeps the ad it shows.
    bool isReady() const;
    std::optional<MAAd> loadedAd() const;

    // Called by the client.
    void setLoadedAd(std::optional<MAAd> ad);
    virtual std::shared_ptr<MAAdObject> selfPtr() = 0;

private:
    const std::string adUnitIdentifier_;
    const MAAdFormat format_;
    mutable std::mutex mutex_;
    std::weak_ptr<MAAdDelegate> delegate_;
    std::optional<MAAd> loaded_;
};

class MAInterstitialAd : public MAAdObject, public std::enable_shared_from_this<MAInterstitialAd> {
public:
    static std::shared_ptr<MAInterstitialAd> initWithAdUnitIdentifier(const std::string& adUnitIdentifier);
    explicit MAInterstitialAd(std::string adUnitIdentifier)
        : MAAdObject(std::move(adUnitIdentifier), MAAdFormat::Interstitial) {}

    void showAd();
    std::shared_ptr<MAAdObject> selfPtr() override { return shared_from_this(); }
};

class MARewardedAd : public MAAdObject, public std::enable_shared_from_this<MARewardedAd> {
public:
    // One object per unit for the whole process.
    static std::shared_ptr<MARewardedAd> sharedWithAdUnitIdentifier(const std::string& adUnitIdentifier);
    explicit MARewardedAd(std::string adUnitIdentifier)
        : MAAdObject(std::move(adUnitIdentifier), MAAdFormat::Rewarded) {}

    void showAd();
    std::shared_ptr<MAAdObject> selfPtr() override { return shared_from_this(); }
};

// A banner or MREC view: shows each ad it loads and, while auto-refresh runs, loads the next
// ones itself. Main thread for its view state.
class MAAdView : public UIView, public MAAdObject {
public:
    static std::shared_ptr<MAAdView> initWithAdUnitIdentifier(const std::string& adUnitIdentifier,
                                                              MAAdFormat format);
    MAAdView(std::string adUnitIdentifier, MAAdFormat format)
        : MAAdObject(std::move(adUnitIdentifier), format) {}

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    bool hasClearBackground() const { return clearBackground_; }
    void setClearBackground(bool clear) { clearBackground_ = clear; }
    void setExtraParameterForKey(const std::string& key, const std::string& value);
    std::optional<std::string> extraParameter(const std::string& key) const;

    void startAutoRefresh();
    void stopAutoRefresh();
    bool isAutoRefreshing() const;

    std::shared_ptr<MAAdObject> selfPtr() override;

private:
    bool hidden_ = false;
    bool clearBackground_ = false;
    std::map<std::string, std::string> extraParameters_;
    mutable std::mutex refreshMutex_;
    bool autoRefresh_ = true;
};

inline const std::string& ALMediationProviderMAX = *new std::string("max");

struct ALSdkInitializationConfiguration {
    std::string sdkKey;
    std::string mediationProvider;
};

// What the client knows once it has started.
struct ALSdkConfiguration {
    std::string countryCode;
};

// The client's process-wide entry.
class ALSdk {
public:
    using Completion = std::function<void(const ALSdkConfiguration&)>;

    static ALSdk& shared();

    void setVerboseLoggingEnabled(bool enabled);
    void setTermsAndPrivacyPolicyFlowEnabled(bool enabled);
    // May raise ALException; the completion runs once the client has started.
    void initializeWithConfiguration(const ALSdkInitializationConfiguration& configuration,
                                     Completion completion);
    void showMediationDebugger();
};

// The service behind the entry and the ad objects.
class AppLovinService {
public:
    virtual ~AppLovinService() = default;

    // The installed one; by default a SimulatedAppLovin.
    static AppLovinService& shared();
    // Makes service the shared one; the previous one stays alive.
    static void install(std::shared_ptr<AppLovinService> service);

    virtual void setVerboseLoggingEnabled(bool enabled) = 0;
    virtual void setTermsAndPrivacyPolicyFlowEnabled(bool enabled) = 0;
    virtual void initialize(const ALSdkInitializationConfiguration& configuration,
                            ALSdk::Completion completion) = 0;
    virtual void showMediationDebugger() = 0;
    virtual void loadAd(const std::shared_ptr<MAAdObject>& ad) = 0;
    virtual void showAd(const std::shared_ptr<MAAdObject>& ad) = 0;
    virtual void setAutoRefresh(const std::shared_ptr<MAAdView>& view, bool enabled) = 0;
};

// Serves ads on its own: every load fills (network "AppLovin", a small revenue), a shown
// full-screen ad is displayed, rewards the player when it is a rewarded ad and closes again.
// Tests script load and display failures per unit, keep ads on screen to click, reward and hide
// them themselves, choose the thread events arrive on, and read the journal of what was called.
class SimulatedAppLovin : public AppLovinService {
public:
    // Runs one delivery to the app; by default on the main queue, in order.
    using Deliverer = std::function<void(std::function<void()>)>;
    static Deliverer onMainQueue();
    static Deliverer immediately();               // on the thread of the app's call
    static Deliverer onThread(std::string name);  // a serial thread of the client's own

    // name: "initialize", "loadAd", "showAd", "startAutoRefresh", ...; detail: "<FORMAT> <unit>",
    // the SDK key and provider, the setting's value. No console label: the detail holds the key.
    using Call = CallJournal::Call;

    struct LoadOutcome {
        bool fill = true;
        MAError error;  // when it does not fill
        std::string networkName = "AppLovin";
        double revenue = 0.000125;

        static LoadOutcome filled(std::string network, double revenue);
        static LoadOutcome noFill(int64_t code = 204, std::string message = "No Fill");
    };

    SimulatedAppLovin();
    ~SimulatedAppLovin() override;

    void setVerboseLoggingEnabled(bool enabled) override;
    void setTermsAndPrivacyPolicyFlowEnabled(bool enabled) override;
    void initialize(const ALSdkInitializationConfiguration& configuration,
                    ALSdk::Completion completion) override;
    void showMediationDebugger() override;
    void loadAd(const std::shared_ptr<MAAdObject>& ad) override;
    void showAd(const std::shared_ptr<MAAdObject>& ad) override;
    void setAutoRefresh(const std::shared_ptr<MAAdView>& view, bool enabled) override;

    // --- driver ---
    void setDeliverer(Deliverer deliverer);
    // The next initialisation raises ALException with reason.
    void failNextInitialize(std::string reason);
    // While held, initialisations wait for completeInitialize.
    void setHoldInitialize(bool hold);
    // Completes the held initialisations; false when none is held.
    bool completeInitialize();
    bool isInitialized() const;
    // Outcomes of the next loads of unit, in order; once used up, loads fill with the default.
    void pushLoadOutcome(const std::string& adUnitIdentifier, LoadOutcome outcome);
    // Every load of unit fails (or fills again with std::nullopt).
    void setAlwaysFail(const std::string& adUnitIdentifier, std::optional<MAError> error);
    void setDefaultFill(std::string networkName, double revenue);
    // The next show of unit fails to display with error.
    void failNextShow(const std::string& adUnitIdentifier, MAError error);
    // Off: a displayed full-screen ad stays on screen until the test rewards and hides it.
    void setAutoClose(bool autoClose);
    // Events of the latest ad object of unit, through the deliverer; false when there is none
    // (or, for those that need one, it holds no ad).
    bool click(const std::string& adUnitIdentifier);
    bool reward(const std::string& adUnitIdentifier, MAReward reward = {"coins", 1});
    bool hide(const std::string& adUnitIdentifier);
    bool expand(const std::string& adUnitIdentifier);
    bool collapse(const std::string& adUnitIdentifier);
    // A refresh of the ad view of unit: a new load, as the view does on its own while auto-refresh
    // runs; false when there is no such view or it does not refresh.
    bool refresh(const std::string& adUnitIdentifier);

    std::vector<Call> calls() const;
    std::vector<std::string> callNames() const;
    bool verboseLoggingEnabled() const;
    bool termsAndPrivacyPolicyFlowEnabled() const;
    std::optional<ALSdkInitializationConfiguration> lastConfiguration() const;

private:
    void journal(std::string name, std::string detail);
    void deliver(std::function<void()> task);
    LoadOutcome nextLoadOutcome(const std::string& adUnitIdentifier);
    std::shared_ptr<MAAdObject> latest(const std::string& adUnitIdentifier) const;
    void track(const std::shared_ptr<MAAdObject>& ad);
    // Delivers an event of the ad that ad holds; false when it holds none.
    bool deliverWithAd(const std::string& adUnitIdentifier,
                       std::function<void(MAAdObject&, const MAAd&)> event);

    mutable std::mutex mutex_;
    Deliverer deliverer_;
    CallJournal journal_;
    bool verbose_ = true;
    bool termsFlow_ = true;
    bool initialized_ = false;
    bool holdInitialize_ = false;
    std::optional<std::string> failInitialize_;
    std::optional<ALSdkInitializationConfiguration> configuration_;
    std::vector<ALSdk::Completion> heldCompletions_;
    std::map<std::string, std::vector<LoadOutcome>> loadOutcomes_;
    std::map<std::string, MAError> alwaysFail_;
    std::map<std::string, MAError> showFailures_;
    std::map<std::string, std::weak_ptr<MAAdObject>> latest_;
    std::string defaultNetwork_ = "AppLovin";
    double defaultRevenue_ = 0.000125;
    bool autoClose_ = true;
};

}  // namespace kivo
