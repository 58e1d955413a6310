/*
 * Checks the banner and MREC ad views: where they are placed, when they show and hide, and what is
 * answered to the engine. A message makes the view at once, but load results reach the commiter
 * only when the clock runs, so the tests look at the view first, call run(), and then read the
 * statuses. The simulated client plays the ad network by refreshing, clicking or failing an ad
 * unit on request. Answers gather on the commiter of the message that opened the ad, so the
 * expected lists grow through a test.
 */
#include <gtest/gtest.h>

#include <thread>

#include "adapters/applovin/KivoSDK_AppLovin_Msg_MAXAd_Static.h"
#include "platform/uikit/DeviceInfo.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/adapters/applovin/AppLovinTestSupport.h"

using kivo::Json;
using kivo::MAError;
using kivo::SimulatedAppLovin;
using Strings = std::vector<std::string>;

namespace {

class MaxAdViews : public kivo::test::MaxAdsFixture {
protected:
    void SetUp() override {
        MaxAdsFixture::SetUp();
        start();
    }
    // The device profile is shared by the process. It is put back before the base class cleans up,
    // so a Pad profile does not leak into later tests.
    void TearDown() override {
        kivo::DeviceInfo::setProfile(std::nullopt);
        MaxAdsFixture::TearDown();
    }

    // Asks the handler for its present view, so the result changes after a new request. Keep the
    // returned pointer to go on watching a replaced view.
    std::shared_ptr<kivo::MAAdView> view(const std::string& sub) {
        return handler<KivoSDK_AppLovin_Msg_MAXAd_Static>(sub)->o_adView();
    }
    static void expectFrame(const kivo::CGRect& got, kivo::CGRect want) {
        EXPECT_DOUBLE_EQ(got.origin.x, want.origin.x);
        EXPECT_DOUBLE_EQ(got.origin.y, want.origin.y);
        EXPECT_DOUBLE_EQ(got.size.width, want.size.width);
        EXPECT_DOUBLE_EQ(got.size.height, want.size.height);
    }
};

TEST_F(MaxAdViews, BannerIsPlacedOverTheGameViewAndShownOnLoad) {
    auto r = send("banner", Json{{"adUnitId", "ban"}});
    auto v = view("banner");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->format(), kivo::MAAdFormat::Banner);
    EXPECT_EQ(v->superview(), controller->view());
    // The last subview is drawn in front, so this means the banner lies over the game's own
    // content.
    EXPECT_EQ(controller->view()->subviews().back(), v);
    EXPECT_FALSE(v->isHidden());  // visible but empty until its ad comes
    EXPECT_TRUE(v->hasClearBackground());
    EXPECT_EQ(v->extraParameter("allow_pause_auto_refresh_immediately"), "true");
    expectFrame(v->frame(), {{0, 0}, {390, 50}});  // the default profile's screen width
    run();
    ASSERT_EQ(statuses(*r), (Strings{"0"}));
    EXPECT_EQ(parsed(r->answers()[0])["msg"], "准备开始播放");
    EXPECT_TRUE(handler<KivoSDK_AppLovin_Msg_MAXAd_Static>("banner")->o_isSucShowAd());
    EXPECT_EQ(client->callNames().back(), "startAutoRefresh");

    // Every refresh is a new load; one that does not fill is not reported while an ad shows.
    ASSERT_TRUE(client->refresh("ban"));
    // Of the two refreshes, the one that fills adds a second "0" and the one that does not adds
    // nothing, hence two entries and not three.
    client->pushLoadOutcome("ban", SimulatedAppLovin::LoadOutcome::noFill());
    ASSERT_TRUE(client->refresh("ban"));
    run();
    EXPECT_EQ(statuses(*r), (Strings{"0", "0"}));
    EXPECT_FALSE(v->isHidden());

    // Expanding and collapsing answer nothing.
    ASSERT_TRUE(client->expand("ban"));
    ASSERT_TRUE(client->collapse("ban"));
    ASSERT_TRUE(client->click("ban"));
    run();
    // The click accounts for the only new entry, "2".
    EXPECT_EQ(statuses(*r), (Strings{"0", "0", "2"}));

    auto close = send("closeBanner");
    EXPECT_EQ(close->answers()[0].text, "横幅广告关闭成功");
    EXPECT_TRUE(v->isHidden());
    EXPECT_FALSE(v->isAutoRefreshing());
    EXPECT_FALSE(handler<KivoSDK_AppLovin_Msg_MAXAd_Static>("banner")->o_isSucShowAd());
    // With auto refresh stopped by the close, the client has no view to refresh for this unit and
    // says so.
    EXPECT_FALSE(client->refresh("ban"));
}

// A given frame counts only when width and height are both positive. Otherwise the whole default
// is used and the offsets are dropped too, as with offx 5 and offy 7 without a size. The default
// MREC is centred: (800 - 300) / 2 = 250 and (600 - 250) / 2 = 175. An offset may also come as a
// text, such as "20.5".
TEST_F(MaxAdViews, DefaultAndGivenFrames) {
    struct Case {
        const char* sub;
        Json args;
        bool pad;
        kivo::CGRect want;
    } cases[] = {
        {"banner", {{"adUnitId", "b"}}, false, {{0, 0}, {390, 50}}},
        {"banner", {{"adUnitId", "b"}, {"offx", 5}, {"offy", 7}}, true, {{0, 0}, {390, 90}}},
        {"banner",
         {{"adUnitId", "b"}, {"offx", 10}, {"offy", "20.5"}, {"width", 320}, {"height", 50}},
         false,
         {{10, 20.5}, {320, 50}}},
        {"banner", {{"adUnitId", "b"}, {"width", 320}, {"height", -1}}, false, {{0, 0}, {390, 50}}},
        // Centred in the 800x600 game view.
        {"mrec",
         {{"adUnitId", "m"}, {"width", 0}, {"height", 250}, {"offx", 3}},
         false,
         {{250, 175}, {300, 250}}},
        {"mrec",
         {{"adUnitId", "m"}, {"offx", 1}, {"offy", 2}, {"width", 300}, {"height", 250}},
         false,
         {{1, 2}, {300, 250}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        kivo::DeviceProfile profile;
        // Only the idiom differs between rows; the screen stays 390 wide, so the Pad banner grows
        // in height alone, from 50 to 90.
        profile.idiom = c.pad ? kivo::UIUserInterfaceIdiom::Pad : kivo::UIUserInterfaceIdiom::Phone;
        kivo::DeviceInfo::setProfile(profile);
        send(c.sub, c.args);
        auto v = view(c.sub);
        ASSERT_TRUE(v);
        expectFrame(v->frame(), c.want);
        EXPECT_EQ(v->format(),
                  std::string(c.sub) == "mrec" ? kivo::MAAdFormat::MREC : kivo::MAAdFormat::Banner);
        // Lets this row's load finish before the next row replaces the view.
        run();
    }
}

TEST_F(MaxAdViews, ANewRequestReplacesTheViewAndTheOldOneStaysHidden) {
    auto first = send("mrec", Json{{"adUnitId", "m1"}});
    run();
    auto old = view("mrec");
    auto second = send("mrec", Json{{"adUnitId", "m2"}, {"preLoad", true}});
    auto current = view("mrec");
    ASSERT_NE(old, current);
    // The replaced view stays in the game view but is hidden, no longer refreshes and has no
    // delegate, so a late event of its ad cannot reach the handler.
    EXPECT_TRUE(old->isHidden());
    EXPECT_FALSE(old->isAutoRefreshing());
    EXPECT_EQ(old->delegate(), nullptr);
    EXPECT_EQ(old->superview(), controller->view());
    EXPECT_EQ(current->adUnitIdentifier(), "m2");
    run();
    EXPECT_EQ(statuses(*first), (Strings{"0"}));
    EXPECT_EQ(statuses(*second), (Strings{"0"}));
    EXPECT_EQ(parsed(second->answers()[0])["msg"], "预加载模式-广告源加载成功");

    // Closing a banner leaves the MREC alone.
    send("closeBanner");
    // Each close message acts on its own kind of view, even when no banner was ever opened.
    EXPECT_FALSE(current->isHidden());
    send("closeMREC");
    EXPECT_TRUE(current->isHidden());
}

TEST_F(MaxAdViews, AViewThatNeverFillsIsAnsweredAndClosed) {
    client->setAlwaysFail("ban", MAError{204, "No Fill"});
    auto r = send("banner", Json{{"adUnitId", "ban"}, {"retryNum", 1}});
    run();
    // One retry is allowed. Moving the clock on gets past its wait, and the first load and the
    // retry together must give a single answer.
    kivo::test::clock().advance(2);
    ASSERT_EQ(r->answers().size(), 1u);
    EXPECT_EQ(r->answers()[0].code, 70103);
    EXPECT_EQ(parsed(r->answers()[0])["ad_info"], "【MAXAd】【banner】inter_adUnitID:ban ");
    EXPECT_TRUE(view("banner")->isHidden());
    EXPECT_EQ(client->callNames().back(), "stopAutoRefresh");
}

TEST_F(MaxAdViews, NoGameViewStillMakesTheView) {
    kivo::ApplicationWindows::shared().removeAll();
    auto r = send("mrec", Json{{"adUnitId", "m"}});
    auto v = view("mrec");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->superview(), nullptr);
    // Without a game view the centring works from a size of zero: (0 - 300) / 2 = -150 and (0 -
    // 250) / 2 = -125. The load is still answered.
    expectFrame(v->frame(), {{-150, -125}, {300, 250}});
    run();
    EXPECT_EQ(statuses(*r), (Strings{"0"}));
}

TEST_F(MaxAdViews, EventsFromTheClientsOwnThreadTouchTheViewOnlyOnTheMainThread) {
    // From here the client's events come on a thread of their own, while the test's thread plays
    // the main thread.
    client->setDeliverer(SimulatedAppLovin::onThread("applovin-events"));
    const auto mainThread = std::this_thread::get_id();
    // Collects the thread of each recorded client call with this name, for the check at the end.
    auto threadsOf = [&](const std::string& name) {
        std::vector<std::thread::id> threads;
        for (const auto& c : client->calls())
            if (c.name == name) threads.push_back(c.thread);
        return threads;
    };
    for (const char* sub : {"banner", "mrec"}) {
        SCOPED_TRACE(sub);
        // Separate unit names keep the events of one view from being taken for those of another.
        const std::string unit = std::string(sub) + "-unit";
        auto r = send(sub, Json{{"adUnitId", unit}});
        // The event has to cross from the other thread first, so a single run() could find the
        // queue still empty. This waits for the given number of answers in total.
        ASSERT_TRUE(runUntilAnswered(*r, 1));
        EXPECT_EQ(statuses(*r), (Strings{"0"}));
        EXPECT_FALSE(view(sub)->isHidden());
        EXPECT_TRUE(view(sub)->isAutoRefreshing());
        ASSERT_TRUE(client->click(unit));
        ASSERT_TRUE(runUntilAnswered(*r, 2));
        EXPECT_EQ(statuses(*r), (Strings{"0", "2"}));

        // A view that never fills is closed, on the main thread too.
        const std::string empty = std::string(sub) + "-empty";
        client->setAlwaysFail(empty, MAError{204, "No Fill"});
        auto failed = send(sub, Json{{"adUnitId", empty}});
        ASSERT_TRUE(runUntilAnswered(*failed, 1));
        EXPECT_EQ(failed->answers()[0].code, 70103);
        EXPECT_TRUE(view(sub)->isHidden());
    }
    for (const char* call : {"startAutoRefresh", "stopAutoRefresh"}) {
        SCOPED_TRACE(call);
        auto threads = threadsOf(call);
        // Without this the loop below would pass when the call was never made.
        EXPECT_FALSE(threads.empty());
        for (auto t : threads) EXPECT_EQ(t, mainThread);
    }
}

}  // namespace
