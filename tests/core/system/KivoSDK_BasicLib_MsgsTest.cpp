/*
 * Sends raw request texts to the system message handlers and checks the recorded answer together
 * with the effect on simulated platform services. Each test installs the simulation it needs,
 * sends a main order, a sub order and a parameter text, then compares success, code and text. Some
 * handlers answer inside the call and others from the main queue, so for the latter the simulated
 * clock must run until idle before the answers are read. Parameters that are not valid JSON give
 * 10101 in the handlers that parse them.
 */
#include "core/system/KivoSDK_BasicLib_Msgs.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "core/tools/KivoSDK_ViewTool.h"
#include "platform/foundation/ProcessExit.h"
#include "platform/foundation/UrlData.h"
#include "platform/network/TelephonyNetworkInfo.h"
#include "platform/storekit/StoreReview.h"
#include "platform/uikit/AlternateIcons.h"
#include "platform/uikit/ApplicationSettings.h"
#include "platform/uikit/DeviceInfo.h"
#include "platform/uikit/Haptics.h"
#include "platform/uikit/ShareSheet.h"
#include "platform/uikit/UrlOpener.h"
#include "platform/uikit/ViewHierarchy.h"
#include "tests/core/system/SystemTestSupport.h"
#include "tests/support/TestJson.h"

using kivo::test::parsed;

using kivo::Json;
using kivo::OptText;
using kivo::test::EventBusRecorder;
using kivo::test::RecordingCommiter;
using kivo::test::SystemMessagesTest;

namespace {

using Answers = std::vector<RecordingCommiter::Answer>;

void expectOne(const Answers& answers, bool success, int code, const OptText& text) {
    // A failed ASSERT leaves only this helper, not the calling test. It protects the indexing
    // below, and the caller carries on with its next check.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].success, success);
    EXPECT_EQ(answers[0].code, code);
    EXPECT_EQ(answers[0].text, text);
}

void expectSuccess(const Answers& answers, const OptText& text) {
    // A success is recorded with code 0 here, unlike the status "200" that the base commiter
    // posts.
    expectOne(answers, true, 0, text);
}

// ---- sys/version ----

TEST_F(SystemMessagesTest, VersionAnswersTheFourPartsOrFails) {
    // Compared character by character and not as parsed JSON, so the double spaces are part of the
    // expected answer.
    expectSuccess(send("sys", "version", R"({"tag":"KivoSDK_BasicLib"})")->answers(),
                  R"({  "majorV" : "0",  "minorV" : "2",  "buildV" : "2",  "fixV" : "0"})");

    // A missing tag, an empty object and no parameter at all end alike, as an unknown component
    // named "(null)". The number 7 is turned into text and looked up, while cut-off JSON is a
    // format failure.
    struct Case {
        OptText msg;
        int code;
        std::string text;
    } cases[] = {
        {R"({"tag":"KivoSDK_Nope"})", 20101, "无对应组件版本信息内容 -- KivoSDK_Nope"},
        {R"({})", 20101, "无对应组件版本信息内容 -- (null)"},
        {std::nullopt, 20101, "无对应组件版本信息内容 -- (null)"},
        {R"({"tag":7})", 20101, "无对应组件版本信息内容 -- 7"},
        {R"({"tag":)", 10101, "参数格式有误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg.value_or("(nothing)"));
        expectOne(send("sys", "version", c.msg)->answers(), false, c.code, c.text);
    }
}

// ---- sys/info ----

TEST_F(SystemMessagesTest, InfoAnswersEachTagAsText) {
    // Most expected values come from the same tool functions the answers are compared with, so
    // this checks which tag leads to which value, not the values themselves. The hardware address
    // and CPU detail tags succeed with empty text and are not failures.
    struct Case {
        std::string tag;
        std::string want;
    } cases[] = {
        {"lan", KivoSDK_Tool_SysInfo::getSysDefaultLanguageCode().value_or("")},
        {"country", KivoSDK_Tool_SysInfo::getSysDefaultCountryCode().value_or("")},
        {"model", KivoSDK_Tool_SysInfo::getMachineModel()},
        {"version", KivoSDK_Tool_SysInfo::getSysVersion()},
        {"resolution", KivoSDK_Tool_SysInfo::getScreenResolution()},
        {"mac_address", ""},
        {"cpu_numCores", ""},
        {"cpu_maxFreq", ""},
        {"cpu_minFreq", ""},
        {"device_id", KivoSDK_Tool_SysInfo::getUUID()},
        {"app_version", kivo::test::kSystemTestAppVersion},
        {"screen_record_status", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        expectSuccess(send("sys", "info", Json{{"tag", c.tag}}.dump())->answers(), c.want);
    }
    // The loop would also pass if both sides were empty, so these two lines check that the
    // identifier and the resolution really hold something.
    EXPECT_FALSE(KivoSDK_Tool_SysInfo::getUUID().empty());
    EXPECT_TRUE(parsed(KivoSDK_Tool_SysInfo::getScreenResolution()).contains("width"));
}

TEST_F(SystemMessagesTest, InfoVersionIsTheDeviceProfilesSystemVersion) {
    // An empty version is treated like a missing one: both fall back to "17.0", and only a real
    // value such as "15.2" is passed on.
    struct Case {
        std::optional<Json> telephony;
        std::string want;
    } cases[] = {
        {Json{{"SystemVersion", "15.2"}}, "15.2"},
        {Json{{"SystemVersion", ""}}, "17.0"},
        {Json::object(), "17.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        kivo::CTTelephonyNetworkInfo::setProfileForTesting(c.telephony);
        expectSuccess(send("sys", "info", R"({"tag":"version"})")->answers(), c.want);
        EXPECT_EQ(KivoSDK_Tool_SysInfo::getSysVersion(), kivo::CTTelephonyNetworkInfo::systemVersion());
    }
    // The profile is global and would change the version seen by later tests. The checks in the
    // loop do not end the test, so this line is reached even after a failed case.
    kivo::CTTelephonyNetworkInfo::setProfileForTesting(std::nullopt);
}

TEST_F(SystemMessagesTest, InfoUsageFiguresAreFixedPointWithSixDecimals) {
    // The figures change from run to run, so only their form is checked. regex_match needs the
    // whole text to fit: "12.500000" passes, "12.5" and "12.5000001" do not.
    const std::regex fixed(R"(-?[0-9]+\.[0-9]{6})");
    for (const char* tag : {"cpu_usage", "memory_usage"}) {
        SCOPED_TRACE(tag);
        auto answers = send("sys", "info", Json{{"tag", tag}}.dump())->answers();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers[0].success);
        EXPECT_TRUE(std::regex_match(answers[0].text.value_or(""), fixed)) << answers[0].text.value_or("");
    }
}

TEST_F(SystemMessagesTest, InfoFailsUnknownTagsWithTheParameterTextUnchanged) {
    // The failure hands back the request's own text. The first case has uneven spacing on purpose:
    // parsing it and writing it out again would lose the double space and fail the comparison.
    // Text that is not JSON, such as tag=lan, gets the format error and not its own text.
    struct Case {
        OptText msg;
        int code;
        OptText text;
    } cases[] = {
        {R"({ "tag" : "cpu_temperature",  "x" : 1 })", 20102, R"({ "tag" : "cpu_temperature",  "x" : 1 })"},
        {R"({"tag":"LAN"})", 20102, R"({"tag":"LAN"})"},  // tags are case-sensitive
        {R"({"tag":3})", 20102, R"({"tag":3})"},
        {R"({})", 20102, R"({})"},
        {"", 20102, ""},
        {R"(["tag"])", 20102, R"(["tag"])"},  // an array holds no tag
        {"tag=lan", 10101, "参数格式有误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg.value_or("(nothing)"));
        expectOne(send("sys", "info", c.msg)->answers(), false, c.code, c.text);
    }
}

// ---- sys/kivoAdfrom, sys/vibrator, sys/appReview ----

TEST_F(SystemMessagesTest, AdfromAnswersTheSourceAndTheBundleSource) {
    const Json want = {{"adfrom", "ios"}, {"adfrom2", std::string("ios_") + kivo::test::kSystemTestBundleId}};
    auto answers = send("sys", "kivoAdfrom", std::nullopt)->answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].success);
    // Compared as parsed JSON, so key order and spacing are free here, unlike in the version
    // answer.
    EXPECT_EQ(parsed(answers[0].text), want);
    EXPECT_EQ(KivoSDK_BasicLib_Msg_sys_kivoAdfrom::getAdfrom(), "ios");
    EXPECT_EQ(KivoSDK_BasicLib_Msg_sys_kivoAdfrom::getAdfrom2(), want["adfrom2"]);
}

TEST_F(SystemMessagesTest, VibratorPlaysOneMediumImpact) {
    auto haptics = std::make_shared<kivo::SimulatedHapticEngine>();
    kivo::HapticEngine::install(haptics);
    // The parameter is not JSON and the request still succeeds, so this handler must not start
    // parsing it.
    expectSuccess(send("sys", "vibrator", "ignored")->answers(), "开启系统短震成功");
    // The journal is compared in order: the generator is prepared before the impact is played, and
    // each happens once.
    EXPECT_EQ(haptics->journal().lines(), (std::vector<std::string>{"prepare medium", "impact medium"}));
}

TEST_F(SystemMessagesTest, AppReviewAsksTheStoreAndAnswersAtOnce) {
    auto review = std::make_shared<kivo::SimulatedStoreReview>();
    kivo::StoreReview::install(review);
    // The answers are read without running the clock, so the handler has to answer within the call
    // and cannot wait for the store.
    expectSuccess(send("sys", "appReview", "{}")->answers(), "默认已经弹窗成功");
    EXPECT_EQ(review->requestCount(), 1);
}

// ---- sys/appQuit ----

TEST_F(SystemMessagesTest, AppQuitEndsWithStatusZeroAndNeverAnswers) {
    std::vector<int> exits;
    // The hook takes the place of the real exit, which would end the test process.
    kivo::setExitHook([&exits](int code) { exits.push_back(code); });
    auto commiter = send("sys", "appQuit", "{}");
    // An exit scheduled for later fires while the clock moves, and so would a late answer, which
    // the last check rules out.
    kivo::test::clock().advance(10);
    // The hook refers to the local vector, so it has to go before the test returns.
    kivo::setExitHook(nullptr);
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(commiter->answers().empty());
}

// ---- sys/appStore, sys/openUrl, sys/openSettings ----

class OpenLinks : public SystemMessagesTest {
protected:
    void SetUp() override {
        SystemMessagesTest::SetUp();
        opener = std::make_shared<kivo::DesktopUrlOpener>();
        kivo::UrlOpener::install(opener);
    }
    std::shared_ptr<kivo::DesktopUrlOpener> opener;
};

TEST_F(OpenLinks, AnswerFollowsWhetherTheSystemOpenedTheLink) {
    // systemOpens is what the simulated system would reply, and asked is the link it should
    // receive. Several refused cases set systemOpens to true, so their failure must come from the
    // handler's own check before the system is asked. openSettings succeeds without a parameter
    // and gets past "{" to the system call, so its text is never parsed.
    struct Case {
        const char* subOrder;
        OptText msg;
        bool systemOpens;
        // The link the system is asked to open; nothing when it is not asked.
        OptText asked;
        bool success;
        int code;
        std::string text;
    } cases[] = {
        {"appStore", R"({"app_store_url":"itms-apps://apps.apple.com/app/id42"})", true,
         "itms-apps://apps.apple.com/app/id42", true, 0, "打开App Store成功"},
        {"appStore", R"({"app_store_url":""})", true, std::nullopt, false, 10102, "参数不可为空"},
        {"appStore", R"({"app_store_url":42})", true, std::nullopt, false, 10102, "参数不可为空"},
        {"appStore", "{", true, std::nullopt, false, 10101, "参数格式有误"},
        {"openUrl", R"({"url":"https://example.com/a?b=1"})", true, "https://example.com/a?b=1", true, 0,
         "打开成功"},
        {"openUrl", R"({"url":"https://example.com/"})", false, "https://example.com/", false, 20103,
         "链接打开失败"},
        {"openUrl", R"({"url":""})", true, std::nullopt, false, 20103, "链接打开失败"},
        {"openUrl", R"({})", true, std::nullopt, false, 20103, "链接打开失败"},
        {"openUrl", R"({"url":"not a url"})", true, std::nullopt, false, 20103, "链接打开失败"},
        {"openUrl", "[", true, std::nullopt, false, 10101, "参数格式有误"},
        {"openSettings", std::nullopt, true, kivo::UIApplicationOpenSettingsURLString, true, 0,
         "打开设备设置成功"},
        {"openSettings", "{", false, kivo::UIApplicationOpenSettingsURLString, false, 20103,
         "打开设备设置失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.subOrder) + " " + c.msg.value_or("(nothing)"));
        opener->setAnswer(c.systemOpens);
        // The opener keeps the requests of earlier cases, so each case is judged by growth: one
        // more if a link should be asked for, otherwise none.
        const size_t before = opener->requests().size();
        auto commiter = send("sys", c.subOrder, c.msg);
        // Runs what the opening has queued; only then is the answer complete.
        kivo::test::clock().runUntilIdle();
        expectOne(commiter->answers(), c.success, c.code, c.text);
        auto requests = opener->requests();
        ASSERT_EQ(requests.size(), before + (c.asked ? 1 : 0));
        if (c.asked) {
            EXPECT_EQ(requests.back().url, *c.asked);
        }
    }
}

TEST_F(OpenLinks, RefusedStoreLinkShowsAnExampleStoreLink) {
    opener->setAnswer(false);
    auto commiter = send("sys", "appStore", R"({"app_store_url":"https://example.com/app"})");
    kivo::test::clock().runUntilIdle();
    auto answers = commiter->answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].success);
    // A store link the system refuses is reported as a bad parameter (10102), whereas openUrl
    // reports a refused link as 20103. The pattern fixes the shape of the example link but leaves
    // its host and number open.
    EXPECT_EQ(answers[0].code, 10102);
    EXPECT_TRUE(std::regex_match(answers[0].text.value_or(""),
                                 std::regex("参数未按规定拼接--参考：itms-apps://[a-z.]+/app/id[0-9]+")))
        << answers[0].text.value_or("");
}

// An array parses, so it is no format failure: no key is found in it, and each message fails as
// it does without its key. Nothing is opened or shared.
TEST_F(OpenLinks, ArrayArgumentsHoldNoKey) {
    struct Case {
        const char* mainOrder;
        const char* subOrder;
        int code;
        // Nothing: the request's own text.
        OptText text;
    } cases[] = {
        {"sys", "version", 20101, "无对应组件版本信息内容 -- (null)"},
        {"sys", "info", 20102, std::nullopt},
        {"sys", "appStore", 10102, "参数不可为空"},
        {"sys", "openUrl", 20103, "链接打开失败"},
        {"sys", "share", 10102, "参数为空，请确认"},
        {"kivo", "sdkTrace", 10102, "节点参数为空"},
    };
    auto sheet = std::make_shared<kivo::SimulatedShareSheet>();
    kivo::ShareSheetPresenter::install(sheet);
    for (const auto& c : cases) {
        // The last array wraps an object with usable keys, so a handler that looked inside the
        // elements would find a tag, a link, a title and a step and act on them.
        for (const std::string msg :
             {"[1,2]", "[]", R"([{"tag":"lan","url":"https://example.com/","title":"t","step":3}])"}) {
            SCOPED_TRACE(std::string(c.subOrder) + " " + msg);
            EventBusRecorder events;
            auto commiter = send(c.mainOrder, c.subOrder, msg);
            kivo::test::clock().runUntilIdle();
            expectOne(commiter->answers(), false, c.code, c.text.value_or(msg));
            // Posting to the engine raises event 10101 by itself, so that one is allowed. A step
            // taken from the third array would show up as "3".
            for (const auto& e : events.events()) EXPECT_EQ(e.code, "10101") << "an SDK event was posted";
        }
    }
    EXPECT_TRUE(opener->requests().empty());
    EXPECT_TRUE(sheet->requests().empty());
}

// ---- sys/updateIcon ----

class ThrowingIcons : public kivo::AlternateIcons {
public:
    // Throws without touching the completion, so the answer has to come from the handler catching
    // the exception.
    void setAlternateIconName(const std::optional<std::string>&, Completion) override {
        throw std::runtime_error("icons unavailable");
    }
    std::optional<std::string> alternateIconName() const override { return std::nullopt; }
};

TEST_F(SystemMessagesTest, UpdateIconAnswersWhenTheSystemHasSwitched) {
    auto icons = std::make_shared<kivo::SimulatedAlternateIcons>();
    kivo::AlternateIcons::install(icons);

    // The bundle lists no alternate icon, so the platform refuses the name.
    auto refused = send("sys", "updateIcon", "Winter");
    EXPECT_TRUE(refused->answers().empty());  // the answer comes from the main queue
    kivo::test::clock().runUntilIdle();
    // The system's error text follows the prefix directly, with no separator. The exception text
    // further down is joined the same way.
    expectOne(refused->answers(), false, 10100,
              std::string("change_icon error") + kivo::SimulatedAlternateIcons::kNoSuchIconError);

    // The decider returns the error to report, and an empty one means the switch succeeded.
    icons->setDecider([](const OptText&) { return OptText(); });
    // The parameter is the icon's name itself, not JSON.
    auto switched = send("sys", "updateIcon", R"({"name":"x"})");
    kivo::test::clock().runUntilIdle();
    expectSuccess(switched->answers(), "change_icon suc");
    // The whole JSON text ends up as the icon name, which shows that it was not parsed.
    EXPECT_EQ(icons->alternateIconName(), R"({"name":"x"})");
    EXPECT_EQ(icons->journal().lines(), (std::vector<std::string>{"setAlternateIconName Winter",
                                                                  R"(setAlternateIconName {"name":"x"})"}));

    kivo::AlternateIcons::install(std::make_shared<ThrowingIcons>());
    // Read without running the clock: the icon call happens inside the request, so its exception
    // is answered at once, while a normal result waits for the main queue.
    expectOne(send("sys", "updateIcon", "Winter")->answers(), false, 10100,
              "change_icon exceptionicons unavailable");
}

// ---- kivo/sdkTrace ----

TEST_F(SystemMessagesTest, SdkTracePostsTheStepAndAnswersOnlyFailures) {
    // A step may be a number or a text that holds one. Blanks around it are dropped (" 12 " gives
    // "12") and a fraction is cut, not rounded (3.7 gives "3"). Booleans, arrays, null and blank
    // or non-numeric text are refused. extend is optional: an object is passed on as compact JSON,
    // a number as text, and null counts as empty.
    struct Case {
        std::string msg;
        // The event posted (code, extend); nothing: refused with 10102.
        std::optional<std::pair<std::string, std::string>> event;
    } cases[] = {
        {R"({"step":"3"})", std::pair{"3", ""}},
        {R"({"step":3})", std::pair{"3", ""}},
        {R"({"step":" 12 ","extend":"shop opened"})", std::pair{"12", "shop opened"}},
        {R"({"step":3.7,"extend":{"a":1}})", std::pair{"3", R"({"a":1})"}},
        {R"({"step":-4,"extend":5})", std::pair{"-4", "5"}},
        {R"({"step":"7","extend":null})", std::pair{"7", ""}},
        {R"({})", std::nullopt},
        {R"({"step":null})", std::nullopt},
        {R"({"step":""})", std::nullopt},
        {R"({"step":"  "})", std::nullopt},
        {R"({"step":"abc"})", std::nullopt},
        {R"({"step":true})", std::nullopt},
        {R"({"step":[3]})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg);
        EventBusRecorder events;
        auto answers = send("kivo", "sdkTrace", c.msg)->answers();
        // Posting to the engine also posts event 10101; only the step's event counts here.
        std::vector<EventBusRecorder::Event> steps;
        for (const auto& e : events.events()) {
            if (e.code != "10101") steps.push_back(e);
        }
        if (c.event) {
            // A posted step gets no answer at all, so a caller must not wait for one.
            EXPECT_TRUE(answers.empty());
            ASSERT_EQ(steps.size(), 1u);
            EXPECT_EQ(steps[0].code, c.event->first);
            EXPECT_EQ(steps[0].text, c.event->second);
        } else {
            expectOne(answers, false, 10102, "节点参数为空");
            EXPECT_TRUE(steps.empty());
        }
    }
    // The key has no quotes, so the text is not valid JSON and fails before any step is looked
    // for.
    expectOne(send("kivo", "sdkTrace", "{step:1}")->answers(), false, 10101, "参数格式有误");
}

// ---- sys/share ----

const std::string kPngBase64 = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAADCAYAAAC56t6B";

// Gives the image behind kPngBase64 as raw bytes, so the same picture can serve as a parameter, a
// bundle file and a download. The result is empty if decoding fails, so callers should check it
// before using it.
std::vector<uint8_t> pngBytes() {
    auto image = KivoSDK_ViewTool::convertToImageByBase64String(kPngBase64);
    return image ? image->data : std::vector<uint8_t>{};
}

class Share : public SystemMessagesTest {
protected:
    void SetUp() override {
        SystemMessagesTest::SetUp();
        // The window list is shared by the whole process. Clearing it first makes this window's
        // root controller the one to present over.
        kivo::ApplicationWindows::shared().removeAll();
        window = kivo::UIWindow::make();
        root = kivo::UIViewController::make();
        window->setRootViewController(root);
        kivo::ApplicationWindows::shared().addWindow(window);
        sheet = std::make_shared<kivo::SimulatedShareSheet>();
        kivo::ShareSheetPresenter::install(sheet);
    }
    void TearDown() override {
        // TearDown also runs after an ASSERT has ended a test early. The loader, the device
        // profile and the windows are global, and the loader set in the image test refers to that
        // test's local variables, so none of them may outlive the test.
        kivo::setUrlDataLoader(nullptr);
        kivo::DeviceInfo::setProfile(std::nullopt);
        kivo::ApplicationWindows::shared().removeAll();
        SystemMessagesTest::TearDown();
    }

    // Shares, lets the sheet finish, and gives the answers.
    Answers share(const Json& params) {
        auto commiter = send("sys", "share", params.dump());
        kivo::test::clock().runUntilIdle();
        return commiter->answers();
    }

    std::shared_ptr<kivo::UIWindow> window;
    std::shared_ptr<kivo::UIViewController> root;
    std::shared_ptr<kivo::SimulatedShareSheet> sheet;
};

TEST_F(Share, PresentsTitleUrlAndImageInOrderOverTheCurrentController) {
    // The parameters are given as image, link, title, but the sheet must get title, link, image:
    // the handler sets the order, not the request.
    expectSuccess(share({{"img_path", kPngBase64}, {"url", "https://example.com/g"}, {"title", "Come play"}}),
                  "系统分享操作成功");
    auto requests = sheet->requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.presenter, root);
    ASSERT_EQ(request.items.size(), 3u);
    EXPECT_EQ(request.items[0].kind, kivo::ShareItem::Kind::Text);
    EXPECT_EQ(request.items[0].text, "Come play");
    EXPECT_EQ(request.items[1].kind, kivo::ShareItem::Kind::Url);
    EXPECT_EQ(request.items[1].text, "https://example.com/g");
    EXPECT_EQ(request.items[2].kind, kivo::ShareItem::Kind::Image);
    ASSERT_TRUE(request.items[2].image.has_value());
    EXPECT_EQ(request.items[2].image->format, "png");
    // Compared as a list, so the order of the excluded activities matters as well as their
    // presence.
    EXPECT_EQ(
        request.excludedActivityTypes,
        (std::vector<std::string>{kivo::UIActivityTypePrint, kivo::UIActivityTypeCopyToPasteboard,
                                  kivo::UIActivityTypeAssignToContact, kivo::UIActivityTypeSaveToCameraRoll,
                                  kivo::UIActivityTypeAddToReadingList}));
    EXPECT_TRUE(request.animated);
    EXPECT_FALSE(request.popover.has_value());  // a phone shows the sheet full screen
}

TEST_F(Share, OnATabletTheSheetPointsUpAtTheMiddleOfThePresentersView) {
    // Copies the current profile and changes only the idiom, so the popover can be put down to the
    // device being a tablet.
    kivo::DeviceProfile tablet = kivo::DeviceInfo::profile();
    tablet.idiom = kivo::UIUserInterfaceIdiom::Pad;
    kivo::DeviceInfo::setProfile(tablet);
    root->view()->setFrame(kivo::CGRect{{0, 0}, {1024, 768}});

    expectSuccess(share({{"title", "Come play"}}), "系统分享操作成功");
    auto requests = sheet->requests();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_TRUE(requests[0].popover.has_value());
    const auto& popover = *requests[0].popover;
    EXPECT_EQ(popover.sourceView, root->view());
    // Half of the 1024 by 768 view set above gives the point (512, 384), with a 1 by 1 rectangle
    // as the anchor.
    EXPECT_EQ(popover.sourceRect.origin.x, 512);
    EXPECT_EQ(popover.sourceRect.origin.y, 384);
    EXPECT_EQ(popover.sourceRect.size.width, 1);
    EXPECT_EQ(popover.sourceRect.size.height, 1);
    EXPECT_EQ(popover.arrowDirection, kivo::UIPopoverArrowDirection::Up);
}

TEST_F(Share, UnfinishedSheetFailsWithItsError) {
    // The false in each result marks the sheet as not completed, and the last field is its error.
    // Cancelling carries no error and is still a failure, with "(null)" as the reason.
    struct Case {
        kivo::ShareSheetResult result;
        std::string text;
    } cases[] = {
        {{std::nullopt, false, {}, std::nullopt}, "系统分享操作失败，reason:(null)"},  // the user cancelled
        {{std::nullopt, false, {}, std::string("sheet broke")}, "系统分享操作失败，reason:sheet broke"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        sheet->setResult(c.result);
        expectOne(share({{"title", "Come play"}}), false, 20104, c.text);
    }
}

TEST_F(Share, ImageComesFromBase64TheBundleOrAnHttpDownload) {
    const std::vector<uint8_t> png = pngBytes();
    ASSERT_FALSE(png.empty());
    kivo::test::writeBundleFile("share.png", std::string(png.begin(), png.end()));
    // A valid image that really is in the bundle, so its refusal below comes from the folder in
    // the path and not from the content.
    kivo::test::writeBundleFile("art/inner.png", std::string(png.begin(), png.end()));
    // The name exists and looks like a picture, but the bytes do not decode, which is a different
    // failure from a missing file.
    kivo::test::writeBundleFile("notes.jpg", "not an image");

    struct Download {
        std::string url;
        double timeout;
    };
    std::vector<Download> downloads;
    kivo::setUrlDataLoader(
        [&](const std::string& url, double timeout, size_t) -> std::optional<std::vector<uint8_t>> {
            // Recorded before the reply is chosen, so failed downloads are counted too.
            downloads.push_back({url, timeout});
            if (url == "https://cdn.example.com/ok.png") return png;
            // A download that succeeds but holds no image must end like one that fails.
            if (url == "https://cdn.example.com/text") return std::vector<uint8_t>{'h', 'i'};
            return std::nullopt;
        });

    struct Case {
        std::string imgPath;
        bool found;
        // The address downloaded, if any.
        OptText downloaded;
    } cases[] = {
        {kPngBase64, true, std::nullopt},
        {"share.png", true, std::nullopt},
        {"https://cdn.example.com/ok.png", true, "https://cdn.example.com/ok.png"},
        {"missing.png", false, std::nullopt},
        {"notes.jpg", false, std::nullopt},
        // Only plain file names of the bundle count.
        {"art/inner.png", false, std::nullopt},
        {"../Demo.app/share.png", false, std::nullopt},
        {kivo::test::bundleDir() + "/share.png", false, std::nullopt},
        {"https://cdn.example.com/gone.png", false, "https://cdn.example.com/gone.png"},
        {"https://cdn.example.com/text", false, "https://cdn.example.com/text"},
        {"picture", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.imgPath);
        // Cleared for each case so that entry 0 belongs to the current one. The sheet's requests
        // pile up instead and are compared with the count before.
        downloads.clear();
        const size_t before = sheet->requests().size();
        auto answers = share({{"img_path", c.imgPath}});
        if (c.found) {
            expectSuccess(answers, "系统分享操作成功");
            ASSERT_EQ(sheet->requests().size(), before + 1);
            const auto items = sheet->requests().back().items;
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0].kind, kivo::ShareItem::Kind::Image);
        } else {
            // The image is the only thing offered, so losing it leaves nothing to share and the
            // request fails as having empty parameters; there is no error code of its own for a
            // bad image.
            expectOne(answers, false, 10102, "参数为空，请确认");
            EXPECT_EQ(sheet->requests().size(), before);
        }
        if (c.downloaded) {
            ASSERT_EQ(downloads.size(), 1u);
            EXPECT_EQ(downloads[0].url, *c.downloaded);
            EXPECT_EQ(downloads[0].timeout, 15.0);
        } else {
            // Names without a web address must not cause a download, not even when the bundle
            // lookup finds nothing.
            EXPECT_TRUE(downloads.empty());
        }
    }
}

TEST_F(Share, RefusesRequestsWithoutItemsOrWithABadUrl) {
    // A title of the wrong type is ignored, not turned into text as sdkTrace does with extend, so
    // title 5 with a null link leaves no item. A malformed link fails the whole share with 20104
    // even though the title alone could have been shared.
    struct Case {
        std::string msg;
        int code;
        std::string textPrefix;
    } cases[] = {
        {R"({})", 10102, "参数为空，请确认"},
        {R"({"title":"","url":"","img_path":""})", 10102, "参数为空，请确认"},
        {R"({"title":5,"url":null})", 10102, "参数为空，请确认"},
        {R"({"title":"hi","url":"not a url"})", 20104, "系统分享异常，"},
        {R"({"title":)", 10101, "参数格式有误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg);
        auto commiter = send("sys", "share", c.msg);
        kivo::test::clock().runUntilIdle();
        auto answers = commiter->answers();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_FALSE(answers[0].success);
        EXPECT_EQ(answers[0].code, c.code);
        // rfind with position 0 can match only at the start, so this is a prefix test. What
        // follows the prefix is left open and printed on failure.
        EXPECT_EQ(answers[0].text.value_or("").rfind(c.textPrefix, 0), 0u) << answers[0].text.value_or("");
    }
    EXPECT_TRUE(sheet->requests().empty());
}

TEST_F(Share, WithoutAControllerToPresentOverTheShareFails) {
    // Undoes the window made in SetUp, so there is no controller left. The request itself is valid
    // and must still be answered, with the same code as an unfinished sheet, but without the sheet
    // being asked.
    kivo::ApplicationWindows::shared().removeAll();
    auto answers = share({{"title", "Come play"}});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].success);
    EXPECT_EQ(answers[0].code, 20104);
    EXPECT_EQ(answers[0].text.value_or("").rfind("系统分享操作失败，reason:", 0), 0u);
    EXPECT_TRUE(sheet->requests().empty());
}

}  // namespace
