/*
 * Drives interstitial, rewarded and banner ads against a simulated AppLovin client that the
 * fixture installs behind the SDK classes. A test scripts an outcome on the client, calls the ad
 * object as the app would, drains the main queue with run(), and compares the delegate's log with
 * the expected lines. The client also keeps its own list of calls, which shows what was asked for
 * even when it failed. Event delivery can be switched to the calling thread or to another one,
 * which is why the log is guarded by a mutex.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/applovin/AppLovinSdk.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/ResetForTesting.h"
#include "tests/support/TestEnvironment.h"

using namespace kivo;
using Strings = std::vector<std::string>;

namespace {

// Records every event as one line, with the thread it came on.
class EventLog : public MAAdDelegate, public MARewardedAdDelegate, public MAAdViewAdDelegate {
public:
    void didLoadAd(const MAAd& ad) override { add("load " + ad.networkName); }
    void didFailToLoadAdForAdUnitIdentifier(const std::string& unit, const MAError& e) override {
        add("loadFail " + unit + " " + std::to_string(e.code));
    }
    void didDisplayAd(const MAAd&) override { add("display"); }
    void didHideAd(const MAAd&) override { add("hide"); }
    void didClickAd(const MAAd&) override { add("click"); }
    void didFailToDisplayAd(const MAAd&, const MAError& e) override {
        add("displayFail " + std::to_string(e.code));
    }
    // Logs the label but not the amount, so a reward of {"gems", 3} reads "reward gems".
    void didRewardUserForAd(const MAAd&, const MAReward& r) override { add("reward " + r.label); }
    void didExpandAd(const MAAd&) override { add("expand"); }
    void didCollapseAd(const MAAd&) override { add("collapse"); }

    // Returns a copy made under the lock, so a caller can compare it while another thread goes on
    // adding.
    Strings lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Waits, at most a few seconds of real time, for count events from another thread.
    bool waitFor(size_t count) const {
        // The predicate is tested before sleeping, so events that arrived earlier count and no
        // wake-up is missed. The result is false if the count is still short when the time runs
        // out.
        std::unique_lock lock(mutex_);
        return added_.wait_for(lock, std::chrono::seconds(5), [&] { return lines_.size() >= count; });
    }
    std::vector<std::thread::id> threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    // Appends the line and its thread under one lock, so threads()[i] is always the thread that
    // delivered lines()[i].
    void add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
        threads_.push_back(std::this_thread::get_id());
        added_.notify_all();
    }
    // Mutable because the const readers have to lock and wait as well.
    mutable std::mutex mutex_;
    mutable std::condition_variable added_;
    Strings lines_;
    std::vector<std::thread::id> threads_;
};

class SimulatedAppLovinTest : public ::testing::Test {
protected:
    // Each test gets a fresh client, so scripted outcomes and recorded calls do not carry over. It
    // is installed before the test body creates any ad.
    void SetUp() override {
        client = std::make_shared<SimulatedAppLovin>();
        AppLovinService::install(client);
        log = std::make_shared<EventLog>();
    }
    static void run() { test::clock().runUntilIdle(); }

    std::shared_ptr<SimulatedAppLovin> client;
    std::shared_ptr<EventLog> log;
};

TEST_F(SimulatedAppLovinTest, StartsOnTheMainQueueOrWhenReleasedOrRaises) {
    int completions = 0;
    ALSdk::shared().initializeWithConfiguration({"key", ALMediationProviderMAX},
                                                [&](const ALSdkConfiguration&) { ++completions; });
    EXPECT_EQ(completions, 0);
    run();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(client->isInitialized());

    // While held, draining the queue completes nothing. completeInitialize() releases the held
    // start and returns true, and a second call finds nothing to release and returns false. The
    // completion still needs run() to arrive.
    client->setHoldInitialize(true);
    ALSdk::shared().initializeWithConfiguration({"key", "max"},
                                                [&](const ALSdkConfiguration&) { ++completions; });
    run();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(client->completeInitialize());
    EXPECT_FALSE(client->completeInitialize());
    run();
    EXPECT_EQ(completions, 2);

    // The failure is raised inside the call itself, so no drain is needed. The attempt is recorded
    // all the same, with the key and provider joined as "key max".
    client->failNextInitialize("broken");
    EXPECT_THROW(ALSdk::shared().initializeWithConfiguration({"key", "max"}, {}), ALException);
    EXPECT_EQ(client->calls().back().detail, "key max");
}

TEST_F(SimulatedAppLovinTest, FullScreenAdLifeAndScriptedFailures) {
    auto ad = MAInterstitialAd::initWithAdUnitIdentifier("u");
    ad->setDelegate(log);
    // A pushed outcome serves one load: the first gets error 204, and the second falls back to the
    // default fill from "AppLovin".
    client->pushLoadOutcome("u", SimulatedAppLovin::LoadOutcome::noFill(204, "No Fill"));
    ad->loadAd();
    run();
    EXPECT_FALSE(ad->isReady());
    ad->loadAd();
    run();
    ASSERT_TRUE(ad->isReady());
    EXPECT_EQ(ad->loadedAd()->networkName, "AppLovin");
    ad->showAd();
    // One drain brings both "display" and "hide", because by default the simulated ad closes by
    // itself.
    run();
    EXPECT_FALSE(ad->isReady());  // shown once
    // Showing without an ad fails to display; a scripted show failure too.
    ad->showAd();
    ad->loadAd();
    // Scripted while the reload is still queued, yet it leaves that load alone and applies to the
    // next show, which fails with -23. The show attempted above without an ad fails with -24.
    client->failNextShow("u", {-23, "busy"});
    run();
    ad->showAd();
    run();
    EXPECT_EQ(log->lines(), (Strings{"loadFail u 204", "load AppLovin", "display", "hide", "displayFail -24",
                                     "load AppLovin", "displayFail -23"}));
    // Failed attempts count as calls too: three loads and three shows, whatever became of them.
    EXPECT_EQ(client->callNames(), (Strings{"loadAd", "loadAd", "showAd", "showAd", "loadAd", "showAd"}));
    EXPECT_EQ(client->calls()[0].detail, "INTER u");
}

TEST_F(SimulatedAppLovinTest, RewardedAdsAreSharedPerUnitAndDrivenByTheTest) {
    auto ad = MARewardedAd::sharedWithAdUnitIdentifier("r");
    EXPECT_EQ(ad, MARewardedAd::sharedWithAdUnitIdentifier("r"));
    EXPECT_NE(ad, MARewardedAd::sharedWithAdUnitIdentifier("other"));
    ad->setDelegate(log);
    // With automatic closing off, the ad stays up until hide() is called, which leaves room to
    // script the click and the reward in between.
    client->setAutoClose(false);
    client->setDefaultFill("Mintegral", 0.5);
    ad->loadAd();
    run();
    ad->showAd();
    // The client already treats the ad as on screen before the queue has run, so click() succeeds
    // here. The events are delivered by the later run(), in the order they were caused.
    ASSERT_TRUE(client->click("r"));
    ASSERT_TRUE(client->reward("r", {"gems", 3}));
    ASSERT_TRUE(client->hide("r"));
    run();
    EXPECT_FALSE(client->hide("r"));  // nothing on screen any more
    EXPECT_FALSE(client->click("nobody"));
    EXPECT_EQ(log->lines(), (Strings{"load Mintegral", "display", "click", "reward gems", "hide"}));
}

TEST(RewardedAds, ALoadedAdIsGoneAfterTheResets) {
    // Places an ad directly on the shared instance, without a client or a load. Instances are
    // shared per unit, so a leftover ad would otherwise be seen by the next test using "r". The
    // unit is looked up again after the reset for the same reason.
    MARewardedAd::sharedWithAdUnitIdentifier("r")->setLoadedAd(
        MAAd{"r", MAAdFormat::Rewarded, "AppLovin", 0});
    ASSERT_TRUE(MARewardedAd::sharedWithAdUnitIdentifier("r")->isReady());
    runResetsForTesting();
    EXPECT_FALSE(MARewardedAd::sharedWithAdUnitIdentifier("r")->isReady());
}

TEST_F(SimulatedAppLovinTest, AdViewsRefreshOnlyWhileAutoRefreshRuns) {
    auto view = MAAdView::initWithAdUnitIdentifier("b", MAAdFormat::Banner);
    view->setDelegate(log);
    view->loadAd();
    run();
    // Returns true when a refresh was started, which does not mean it will fill: the second
    // refresh also returns true, though its load fails with -1009.
    EXPECT_TRUE(client->refresh("b"));
    // Pushed while the first refresh is still undelivered, but it is the second that fails, so an
    // outcome is picked when a load starts and not when its event arrives.
    client->pushLoadOutcome("b", SimulatedAppLovin::LoadOutcome::noFill(-1009, "offline"));
    EXPECT_TRUE(client->refresh("b"));
    run();
    EXPECT_TRUE(view->isReady());  // keeps the ad it shows
    EXPECT_TRUE(client->expand("b"));
    EXPECT_TRUE(client->collapse("b"));
    view->stopAutoRefresh();
    EXPECT_FALSE(client->refresh("b"));
    run();
    EXPECT_EQ(log->lines(),
              (Strings{"load AppLovin", "load AppLovin", "loadFail b -1009", "expand", "collapse"}));
    EXPECT_EQ(client->callNames().back(), "stopAutoRefresh");
}

TEST_F(SimulatedAppLovinTest, EventsOnAChosenThreadAndNoneForADroppedReceiver) {
    client->setDeliverer(SimulatedAppLovin::immediately());
    auto ad = MAInterstitialAd::initWithAdUnitIdentifier("u");
    ad->setDelegate(log);
    ad->loadAd();
    // The event must already be logged when loadAd() returns, as nothing drains the queue here.
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_EQ(log->threads()[0], std::this_thread::get_id());

    client->setDeliverer(SimulatedAppLovin::onThread("applovin-test"));
    ad->loadAd();
    // The event comes from another thread, so the test has to wait for it before reading
    // threads()[1]. Draining the test clock would not stand in for that.
    ASSERT_TRUE(log->waitFor(2));
    EXPECT_NE(log->threads()[1], std::this_thread::get_id());

    // Immediate delivery makes the final count conclusive: an event for the removed delegate would
    // have been logged before loadAd() returned, so the count staying at 2 shows there was none.
    client->setDeliverer(SimulatedAppLovin::immediately());
    ad->setDelegate({});
    ad->loadAd();
    EXPECT_EQ(log->lines().size(), 2u);
}

}  // namespace
