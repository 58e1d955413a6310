/*
 * Follows interstitial and rewarded ads through loading, showing, closing, preloading and
 * retrying. A request keeps its commiter for the whole cycle, so one request collects several
 * answers: "0" loaded, "1" playing, "2" clicked, "21" reward earned, "3" hidden, or a failure
 * code. The handlers live on between requests, and a newer request takes over later events and
 * restarts the retry count. Time is simulated, so run() handles what is due now and retries need
 * the clock to be advanced.
 */
#include <gtest/gtest.h>

#include <thread>

#include "adapters/applovin/KivoSDK_AppLovin_Msg_maxAd_interstitial.h"
#include "adapters/applovin/KivoSDK_AppLovin_Msg_maxAd_rewarded.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/adapters/applovin/AppLovinTestSupport.h"

using kivo::Json;
using kivo::MAError;
using kivo::SimulatedAppLovin;
using Strings = std::vector<std::string>;

namespace {

class MaxFullScreenAds : public kivo::test::MaxAdsFixture {
protected:
    // The base SetUp() must come first, since start() sends its request through the component and
    // client built there. Without the start, each ad request would be refused with 70102.
    void SetUp() override {
        MaxAdsFixture::SetUp();
        start();
    }
};

TEST_F(MaxFullScreenAds, InterstitialShowsOnLoadThenPreloadsTheNextAfterClosing) {
    client->setDefaultFill("Pangle", 0.0125);
    // Keeps the ad on screen, so that the test itself decides when the click and the hide happen.
    client->setAutoClose(false);
    auto r = send("interstitial", Json{{"adUnitId", "inter-1"}});
    run();
    ASSERT_EQ(statuses(*r), (Strings{"0", "1"}));
    // Revenue is sent as text with six decimals: 0.0125 becomes "0.012500".
    EXPECT_EQ(
        parsed(r->answers()[0]),
        (Json{{"status", "0"}, {"networkName", "Pangle"}, {"revenue", "0.012500"}, {"msg", "准备开始播放"}}));
    EXPECT_EQ(parsed(r->answers()[1])["msg"], "播放中");

    ASSERT_TRUE(client->click("inter-1"));
    ASSERT_TRUE(client->hide("inter-1"));
    run();
    ASSERT_EQ(statuses(*r), (Strings{"0", "1", "2", "3", "0"}));
    EXPECT_EQ(parsed(r->answers()[2])["msg"], "用户点击广告");
    EXPECT_EQ(parsed(r->answers()[3])["msg"], "广告隐藏");
    // The next ad of the unit is preloaded at once and answered to the same request, not shown.
    EXPECT_EQ(parsed(r->answers()[4])["msg"], "预加载模式-广告源加载成功");
    EXPECT_EQ(loadCount("INTER inter-1"), 2u);
    // The request did not ask for preloading; the handler switched the mode on itself after the
    // close. That is why the second fill is answered as loaded and not shown.
    EXPECT_TRUE(handler<KivoSDK_AppLovin_Msg_maxAd_interstitial>("interstitial")->o_preLoad());

    // A ready ad is shown at once, even for a preload request.
    auto again = send("interstitial", Json{{"adUnitId", "inter-1"}, {"preLoad", true}});
    run();
    EXPECT_EQ(loadCount("INTER inter-1"), 2u);
    // There is no "0" because nothing was loaded for this request, and no "3" because the ad stays
    // open.
    EXPECT_EQ(statuses(*again), (Strings{"1"}));
    EXPECT_EQ(statuses(*r).size(), 5u);  // the earlier request hears nothing more
}

TEST_F(MaxFullScreenAds, PreloadRequestAnswersLoadedWithoutShowing) {
    // The flag is accepted as the string "1" as well as a JSON boolean.
    auto r = send("interstitial", Json{{"adUnitId", "inter-1"}, {"preLoad", "1"}});
    run();
    ASSERT_EQ(statuses(*r), (Strings{"0"}));
    EXPECT_EQ(parsed(r->answers()[0])["msg"], "预加载模式-广告源加载成功");
    // With "loadAd" as the last call, no show can have followed the fill.
    EXPECT_EQ(client->callNames().back(), "loadAd");
}

TEST_F(MaxFullScreenAds, AnotherUnitDropsThePreviousAdObject) {
    client->setAutoClose(false);
    send("interstitial", Json{{"adUnitId", "a"}, {"preLoad", true}});
    run();
    auto h = handler<KivoSDK_AppLovin_Msg_maxAd_interstitial>("interstitial");
    // Kept by the test so that the old object can still be examined after the handler has replaced
    // it.
    auto first = h->interstitialAd();
    send("interstitial", Json{{"adUnitId", "b"}, {"preLoad", true}});
    run();
    EXPECT_EQ(h->o_adUnitID(), "b");
    EXPECT_NE(h->interstitialAd(), first);
    // A cleared delegate means that late events of unit "a" cannot arrive as if they belonged to
    // "b".
    EXPECT_EQ(first->delegate(), nullptr);
    EXPECT_EQ(loadCount("INTER b"), 1u);
}

TEST_F(MaxFullScreenAds, RetriesWithBackOffThenAnswersTheLastFailure) {
    // The same failure has two codes: 70103 when the ad was to be shown, 70106 when it was only to
    // be preloaded.
    struct Case {
        bool preLoad;
        int code;
    } cases[] = {{false, 70103}, {true, 70106}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Each case has its own unit, so its load count starts from zero.
        const std::string unit = c.preLoad ? "never-pre" : "never";
        client->setAlwaysFail(unit, MAError{204, "No Fill"});
        auto r = send("interstitial", Json{{"adUnitId", unit}, {"retryNum", 3}, {"preLoad", c.preLoad}});
        run();
        EXPECT_EQ(loadCount("INTER " + unit), 1u);
        // Reloads 2, 4 and 8 seconds after each failure, silently.
        for (double wait : {2.0, 4.0, 8.0}) {
            // Stops half a second before the reload is due, then steps over the moment. With
            // "retryNum" 3 the loads fall at 0, 2, 6 and 14 seconds, four in total.
            kivo::test::clock().advance(wait - 0.5);
            const size_t before = loadCount("INTER " + unit);
            kivo::test::clock().advance(0.5);
            EXPECT_EQ(loadCount("INTER " + unit), before + 1);
        }
        ASSERT_EQ(r->answers().size(), 1u);
        EXPECT_EQ(r->answers()[0].code, c.code);
        Json failure = parsed(r->answers()[0]);
        EXPECT_EQ(failure, (Json{{"ad_info", "【MAXAd】【interstitial】inter_adUnitID:" + unit + " "},
                                 {"code", "204"},
                                 {"errorMsg", "No Fill"},
                                 {"meditated", Json::array()}}));
        // Longer than the longest delay of 64 seconds, so one retry too many would show up in the
        // count.
        kivo::test::clock().advance(120);
        EXPECT_EQ(loadCount("INTER " + unit), 4u);
    }
}

TEST_F(MaxFullScreenAds, RetryCountsAndDelays) {
    client->pushLoadOutcome("rw", SimulatedAppLovin::LoadOutcome::noFill(-1009, "offline"));
    auto r = send("rewarded", Json{{"adUnitId", "rw"}});
    run();
    // No "retryNum": the first failure is answered at once.
    ASSERT_EQ(r->answers().size(), 1u);
    EXPECT_EQ(r->answers()[0].code, 70103);
    EXPECT_EQ(parsed(r->answers()[0])["code"], "-1009");

    struct Delay {
        int64_t attempt, seconds;
    } delays[] = {{1, 2}, {2, 4}, {3, 8}, {4, 16}, {5, 32}, {6, 64}, {7, 64}, {40, 64}};
    // The delay is 2 to the power of the attempt, with the exponent capped at 6: attempt 5 gives
    // 32, while 6, 7 and 40 all give 64.
    for (const auto& d : delays) {
        EXPECT_EQ(KivoSDK_AppLovin_Msg_MAXAd_Base::retryDelaySeconds(d.attempt), d.seconds) << d.attempt;
    }
    // "retryNum" is read leniently: "5" becomes 5, 2.9 is cut to 2, true counts as 1, and an array
    // or "x" gives 0. A negative number is kept as it is.
    for (const auto& [value, want] : std::vector<std::pair<Json, int32_t>>{
             {"5", 5}, {2.9, 2}, {true, 1}, {Json::array(), 0}, {"x", 0}, {-3, -3}}) {
        SCOPED_TRACE(value.dump());
        send("rewarded", Json{{"adUnitId", "rw"}, {"retryNum", value}, {"preLoad", true}});
        // Read before run(), so the value must be stored while the request is being handled, not
        // when the load finishes.
        EXPECT_EQ(handler<KivoSDK_AppLovin_Msg_maxAd_rewarded>("rewarded")->o_retryLoad_max_Num(), want);
        run();
    }
}

TEST_F(MaxFullScreenAds, AFillAfterARetryIsAnsweredAndTheCountStartsAgainPerRequest) {
    client->pushLoadOutcome("u", SimulatedAppLovin::LoadOutcome::noFill());
    auto r = send("interstitial", Json{{"adUnitId", "u"}, {"retryNum", 2}, {"preLoad", true}});
    run();
    kivo::test::clock().advance(2);
    ASSERT_EQ(statuses(*r), (Strings{"0"}));
    auto h = handler<KivoSDK_AppLovin_Msg_maxAd_interstitial>("interstitial");
    // The fill does not reset the count; it stays at 1 until the next request sets it to 0, before
    // that request's load has finished.
    EXPECT_EQ(h->o_retryAttempt(), 1);
    send("interstitial", Json{{"adUnitId", "u2"}, {"retryNum", 2}, {"preLoad", true}});
    EXPECT_EQ(h->o_retryAttempt(), 0);
}

TEST_F(MaxFullScreenAds, RewardedAnswersTheRewardAndReloadsForAPreloadRequest) {
    auto r = send("rewarded", Json{{"adUnitId", "rw"}});
    run();
    // The simulated player watches to the end and closes the ad.
    ASSERT_EQ(statuses(*r), (Strings{"0", "1", "21", "3", "0"}));
    EXPECT_EQ(parsed(r->answers()[2])["msg"], "激励广告播放成功_用户领取奖励");
    EXPECT_EQ(parsed(r->answers()[4])["msg"], "预加载模式-广告源加载成功");

    auto h = handler<KivoSDK_AppLovin_Msg_maxAd_rewarded>("rewarded");
    EXPECT_EQ(h->o_rewardedAd(), kivo::MARewardedAd::sharedWithAdUnitIdentifier("rw"));
    ASSERT_TRUE(h->o_rewardedAd()->isReady());
    // Ready, but a preload request loads again instead of showing.
    auto pre = send("rewarded", Json{{"adUnitId", "rw"}, {"preLoad", true}});
    run();
    EXPECT_EQ(statuses(*pre), (Strings{"0"}));
    // Three loads: the first request, the preload after its ad closed, and this preload request.
    // An interstitial in the same state would have been shown instead.
    EXPECT_EQ(loadCount("REWARDED rw"), 3u);
    // Ready and a show request: shown at once.
    auto show = send("rewarded", Json{{"adUnitId", "rw"}});
    run();
    EXPECT_EQ(loadCount("REWARDED rw"), 4u);  // only the preload after closing
    EXPECT_EQ(statuses(*show), (Strings{"1", "21", "3", "0"}));
}

TEST_F(MaxFullScreenAds, DisplayFailureAnswers70104AndPreloads) {
    // The load still succeeds, so the failure sits between two "0" answers: the first fill, then
    // the replacement loaded after the failed show.
    client->failNextShow("inter-1", MAError{-23, "fullscreen ad already showing"});
    auto r = send("interstitial", Json{{"adUnitId", "inter-1"}});
    run();
    ASSERT_EQ(statuses(*r), (Strings{"0", "fail 70104", "0"}));
    EXPECT_EQ(r->answers()[1].text, "展示失败");
    EXPECT_EQ(parsed(r->answers()[2])["msg"], "预加载模式-广告源加载成功");
}

TEST_F(MaxFullScreenAds, EventsFromTheClientsOwnThreadReachTheLatestRequest) {
    client->setDeliverer(SimulatedAppLovin::onThread("applovin-events"));
    auto r = send("rewarded", Json{{"adUnitId", "rw"}});
    // The client's thread runs in real time, outside the simulated clock, so the test polls for
    // five answers. Their order must equal that of the queued flow.
    ASSERT_TRUE(runUntilAnswered(*r, 5));
    EXPECT_EQ(statuses(*r), (Strings{"0", "1", "21", "3", "0"}));
}

}  // namespace
