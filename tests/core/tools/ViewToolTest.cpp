/*
 * Checks the view helpers: finding the window and controller in front, telling a notch screen and
 * a screen recording, opening other apps, decoding images and driving the progress spinner. Much
 * of the state is process-wide (windows, device profile, screen, URL opener, spinner), so the
 * fixtures and tests set up what they need before asking. Work queued for the main thread runs
 * when the test clock is run until idle, which lets the tests look at the state both before and
 * after it.
 */
#include "core/tools/KivoSDK_ViewTool.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/tools/KivoSDK_MBProgressHUD.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ResetForTesting.h"
#include "platform/uikit/DeviceInfo.h"
#include "platform/uikit/ProgressSpinner.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/UrlOpener.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

namespace {

using kivo::ApplicationWindows;
using kivo::UIView;
using kivo::UIViewController;
using kivo::UIWindow;
using ControllerPtr = std::shared_ptr<UIViewController>;

// Starts and ends with an empty window list, because the look-ups read the shared one and the
// order of its windows decides their answers.
class ViewToolTest : public ::testing::Test {
protected:
    void SetUp() override { ApplicationWindows::shared().removeAll(); }
    void TearDown() override {
        ApplicationWindows::shared().removeAll();
        // Goes back to having no profile set, so the idiom chosen by the notch test does not leak
        // into later tests.
        kivo::DeviceInfo::setProfile(std::nullopt);
    }

    static std::shared_ptr<UIWindow> addWindow(kivo::UIWindowLevel level = kivo::UIWindowLevelNormal) {
        auto window = UIWindow::make();
        window->setWindowLevel(level);
        ApplicationWindows::shared().addWindow(window);
        return window;
    }
    // Gives the window a root controller, whose view becomes a subview of the window; the look-up
    // cases rely on that.
    static ControllerPtr withRoot(const std::shared_ptr<UIWindow>& window) {
        auto root = UIViewController::make();
        window->setRootViewController(root);
        return root;
    }
};

TEST_F(ViewToolTest, TheAppWindowIsTheFirstWindow) {
    EXPECT_EQ(KivoSDK_ViewTool::getAppWindow(), nullptr);
    auto first = addWindow(kivo::UIWindowLevelAlert);
    addWindow();
    // The order of adding decides, not the level: the alert window came first and wins over the
    // normal one.
    EXPECT_EQ(KivoSDK_ViewTool::getAppWindow(), first);
}

TEST_F(ViewToolTest, CurrentControllerLookUp) {
    struct Case {
        const char* name;
        // Builds the windows and returns the controller expected.
        std::function<ControllerPtr()> build;
    };
    // The look-up has two steps. It picks the first window of the normal level, or the first
    // window at all when none is normal; then it takes the controller of that window's first
    // subview, or the root controller when that subview has none. A window without subviews gives
    // null.
    const Case cases[] = {
        {"no window", [] { return nullptr; }},
        {"the root controller's view in front", [] { return withRoot(addWindow()); }},
        {"a window without subviews",
         [] {
             auto window = addWindow();
             auto root = withRoot(window);
             // The window still has its root controller, but no subview is left, and that alone
             // makes the answer null.
             root->view()->removeFromSuperview();
             return ControllerPtr();
         }},
        {"a plain first subview falls back to the root controller",
         [] {
             auto window = addWindow();
             auto root = withRoot(window);
             // Pushes the root controller's view to index 1, so the first subview is one that
             // belongs to no controller.
             window->insertSubviewAtIndex(UIView::make(), 0);
             return root;
         }},
        {"the controller of the first subview wins over the root",
         [] {
             auto window = addWindow();
             withRoot(window);
             auto other = UIViewController::make();
             window->insertSubviewAtIndex(other->view(), 0);
             return other;
         }},
        {"the first window of the normal level",
         [] {
             withRoot(addWindow(kivo::UIWindowLevelAlert));
             auto wanted = withRoot(addWindow());
             withRoot(addWindow());
             return wanted;
         }},
        {"the first window when none is of the normal level",
         [] {
             auto wanted = withRoot(addWindow(kivo::UIWindowLevelStatusBar));
             withRoot(addWindow(kivo::UIWindowLevelAlert));
             return wanted;
         }},
        {"a normal window without subviews is not passed over",
         [] {
             withRoot(addWindow(kivo::UIWindowLevelAlert));
             // The normal window is chosen before its subviews are looked at, so the alert
             // window's controller is not used in its place.
             addWindow();
             return ControllerPtr();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationWindows::shared().removeAll();
        // Builds the windows, so it has to run after the list is emptied and before the look-up.
        ControllerPtr want = c.build();
        EXPECT_EQ(KivoSDK_ViewTool::getCurrentVC(), want);
    }
}

// A chain of n controllers presented one over the other above the root; [0] is the root.
std::vector<ControllerPtr> presentChain(const ControllerPtr& root, size_t n) {
    // Ends up with n + 1 entries, so chain[i] is the controller reached after i steps from the
    // root.
    std::vector<ControllerPtr> chain{root};
    for (size_t i = 0; i < n; ++i) {
        auto next = UIViewController::make();
        chain.back()->presentViewController(next, true);
        chain.push_back(next);
    }
    return chain;
}

TEST_F(ViewToolTest, PresentedControllerFollowsTheChainForAtMost300Steps) {
    struct Case {
        size_t presented;
        size_t want;
    };
    // With 305 presented the walk stops at chain[300] and leaves five above it; exactly 300 still
    // reaches the top one.
    for (const Case& c : {Case{0, 0}, Case{3, 3}, Case{300, 300}, Case{305, 300}}) {
        SCOPED_TRACE(c.presented);
        ApplicationWindows::shared().removeAll();
        auto chain = presentChain(withRoot(addWindow()), c.presented);
        EXPECT_EQ(KivoSDK_ViewTool::getPresentedViewController(), chain[c.want]);
    }
    ApplicationWindows::shared().removeAll();
    EXPECT_EQ(KivoSDK_ViewTool::getPresentedViewController(), nullptr);
}

// A controller whose presented controller cannot be read.
class BrokenController : public UIViewController {
public:
    // Throws when the walk asks for the next controller, after the broken one itself has been
    // reached.
    ControllerPtr presentedViewController() const override { throw std::runtime_error("controller is gone"); }
};

TEST_F(ViewToolTest, AnExceptionOnTheChainGivesTheControllerReachedSoFar) {
    auto window = addWindow();
    auto chain = presentChain(withRoot(window), 2);
    chain.back()->presentViewController(std::make_shared<BrokenController>(), false);
    // Asked of the plain controller at chain[2], so this does not throw; it puts the broken one at
    // chain[3].
    chain.push_back(chain.back()->presentedViewController());

    kivo::test::ConsoleCapture console;
    // The failing step is dropped, not the whole walk: chain[3] was reached before its own call
    // threw.
    EXPECT_EQ(KivoSDK_ViewTool::getPresentedViewController(), chain[3]);
    EXPECT_EQ(console.lines(),
              std::vector<std::string>{"getPresentedViewController error:controller is gone"});
}

TEST_F(ViewToolTest, NotchScreenIsAPhoneWhoseDelegateWindowHasABottomInset) {
    struct Case {
        const char* name;
        kivo::UIUserInterfaceIdiom idiom;
        std::optional<double> bottomInset;  // nothing: no delegate window
        bool want;
    };
    const Case cases[] = {
        {"phone with a notch", kivo::UIUserInterfaceIdiom::Phone, 34, true},
        {"phone without", kivo::UIUserInterfaceIdiom::Phone, 0, false},
        {"tablet with an inset", kivo::UIUserInterfaceIdiom::Pad, 20, false},
        {"no delegate window", kivo::UIUserInterfaceIdiom::Phone, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kivo::DeviceProfile profile;
        profile.idiom = c.idiom;
        kivo::DeviceInfo::setProfile(profile);
        std::shared_ptr<UIWindow> window;
        // Without an inset the window stays null, which makes the last case one without a delegate
        // window.
        if (c.bottomInset) {
            window = UIWindow::make();
            window->setSafeAreaInsets(kivo::UIEdgeInsets{0, 0, *c.bottomInset, 0});
        }
        ApplicationWindows::shared().setDelegateWindow(window);
        EXPECT_EQ(KivoSDK_ViewTool::isIPhoneNotchScreen(), c.want);
    }
}

TEST_F(ViewToolTest, ScreenRecordingFollowsTheCaptureState) {
    auto screen = std::make_shared<kivo::SimulatedScreen>();
    kivo::UIScreen::install(screen);
    std::vector<bool> posted;
    int observer = 0;
    // The address of the local observer serves as the key for removing the callback again. The
    // callback writes to the local list posted, so it must be removed before the test returns.
    kivo::NotificationCenter::defaultCenter().addObserver(
        &observer, kivo::UIScreenCapturedDidChangeNotification, [&](const kivo::Notification& n) {
            // The cast needs the exact type kivo::UIScreen*; a pointer to the simulated class in
            // the notification would throw std::bad_any_cast.
            posted.push_back(std::any_cast<kivo::UIScreen*>(n.object)->isCaptured());
        });

    EXPECT_FALSE(KivoSDK_ViewTool::isScreenRecording());
    screen->setCaptured(true);
    EXPECT_TRUE(KivoSDK_ViewTool::isScreenRecording());
    screen->setCaptured(true);  // no change, no notification
    screen->setCaptured(false);
    EXPECT_FALSE(KivoSDK_ViewTool::isScreenRecording());
    // Three calls of setCaptured give two entries. The values are read inside the callback, so the
    // screen must already hold its new state when it posts.
    EXPECT_EQ(posted, (std::vector<bool>{true, false}));
    kivo::NotificationCenter::defaultCenter().removeObserver(&observer);
}

// Puts a fresh recording opener in place for each test, so requests() holds just what that test
// asked for.
class JumpOtherAppTest : public ::testing::Test {
protected:
    void SetUp() override { kivo::UrlOpener::install(opener); }
    std::shared_ptr<kivo::DesktopUrlOpener> opener = std::make_shared<kivo::DesktopUrlOpener>();
};

TEST_F(JumpOtherAppTest, EmptyOrInvalidTextsAnswerFalseAtOnceWithoutAskingTheSystem) {
    // No text, blanks alone, a space inside, a host outside ASCII and a percent sign without its
    // two digits.
    const kivo::OptText cases[] = {std::nullopt, "", "   ", "\t", "http://a b", "https://例子.测试", "100%"};
    for (const auto& url : cases) {
        SCOPED_TRACE(kivo::orNull(url));
        std::vector<bool> answers;
        KivoSDK_ViewTool::jumpOtherAppWithUrlStr(url, [&](bool opened) { answers.push_back(opened); });
        // Read right after the call, with no queue run in between: a refused text has its answer
        // before the function returns, and has it once.
        EXPECT_EQ(answers, std::vector<bool>{false});
    }
    EXPECT_TRUE(opener->requests().empty());
}

TEST_F(JumpOtherAppTest, TheSystemIsAskedWithNoOptionsAndAnswersOnTheMainQueue) {
    std::vector<bool> answers;
    auto record = [&](bool opened) {
        EXPECT_TRUE(kivo::MainQueue::isMainThread());
        answers.push_back(opened);
    };
    KivoSDK_ViewTool::jumpOtherAppWithUrlStr("https://example.com/a?b=%E4%B8%AD", record);
    // Set after the first request, which still answers true although this decider would refuse an
    // https address. The answer is therefore settled when the request is made, and only its
    // delivery waits for the main queue.
    opener->setDecider([](const std::string& url) { return url.rfind("itms-apps:", 0) == 0; });
    KivoSDK_ViewTool::jumpOtherAppWithUrlStr("itms-apps://itunes.apple.com/app/id1", record);
    KivoSDK_ViewTool::jumpOtherAppWithUrlStr("weixin://", record);
    EXPECT_TRUE(answers.empty());

    kivo::test::clock().runUntilIdle();
    EXPECT_EQ(answers, (std::vector<bool>{true, true, false}));
    auto requests = opener->requests();
    ASSERT_EQ(requests.size(), 3u);
    // The address is passed on as given, with its percent escapes neither decoded nor escaped
    // again.
    EXPECT_EQ(requests[0].url, "https://example.com/a?b=%E4%B8%AD");
    EXPECT_EQ(requests[0].options, kivo::Json::object());
}

TEST(ConvertToImage, DecodesBase64IgnoringCharactersOutsideTheAlphabet) {
    // A 1x1 PNG, wrapped and spotted with characters outside the alphabet.
    const std::string png =
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
    // Cuts the text at 20 and 50, places that are not all multiples of four, so groups of four
    // characters are split by the noise as well.
    auto image = KivoSDK_ViewTool::convertToImageByBase64String("*\n" + png.substr(0, 20) + "\r\n  " +
                                                                png.substr(20, 30) + "*\t" + png.substr(50));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->format, "png");
    EXPECT_EQ(image->width, 1u);
    EXPECT_EQ(image->height, 1u);
    // 96 characters with two padding signs: 96 / 4 * 3 - 2 = 70 bytes.
    EXPECT_EQ(image->data.size(), 70u);
}

TEST(ConvertToImage, RecognisesTheImageFormatsByTheirHeaders) {
    struct Case {
        const char* name;
        const char* base64;
        std::optional<std::string> format;
        std::optional<uint32_t> width, height;
    };
    // The last row has nine characters: eight make six bytes, and the ninth carries six bits, too
    // few for another byte. It gives no image, like the text and the empty input.
    const Case cases[] = {
        {"GIF", "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7", "gif", 1, 1},
        // Start of image, an APP0 segment, then a frame of 16 x 8.
        {"JPEG", "/9j/4AAQSkZJRgABAQAAAQABAAD/wAARCAAIABADASIAAhEBAxEB/9k=", "jpeg", 16, 8},
        // A lossless WebP of 2 x 3.
        {"WebP", "UklGRhkAAABXRUJQVlA4TA0AAAAvAYAAAAAAAAAAAAAA", "webp", 2, 3},
        {"text", "aGVsbG8gd29ybGQ=", std::nullopt, std::nullopt, std::nullopt},
        {"empty", "", std::nullopt, std::nullopt, std::nullopt},
        {"a lone sextet", "iVBORw0KG", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = KivoSDK_ViewTool::convertToImageByBase64String(std::string(c.base64));
        // Also guards the lines below: once both sides agree that there is no image, the loop
        // moves on without reading one.
        ASSERT_EQ(image.has_value(), c.format.has_value());
        if (!image) continue;
        EXPECT_EQ(image->format, c.format);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
    }
    EXPECT_FALSE(KivoSDK_ViewTool::convertToImageByBase64String(std::nullopt).has_value());
}

TEST_F(ViewToolTest, SpinnerShownTwiceAndHiddenOnceIsShownOnceAndHidden) {
    auto window = withRoot(addWindow())->view()->window();
    // The journal is shared by the process, so lines from earlier tests would spoil the exact
    // comparison below.
    kivo::ProgressSpinner::journal().clear();
    KivoSDK_MBProgressHUD& hud = KivoSDK_MBProgressHUD::shareInstance();
    // From a worker thread: the spinner itself changes on the main thread.
    std::thread([&] {
        hud.showReqProgress();
        hud.showReqProgress();
    }).join();
    EXPECT_TRUE(hud.isShowReqProgress());
    // The worker has been joined, yet nothing is drawn: the flag changes at once, while the
    // spinner waits for the main queue.
    EXPECT_TRUE(kivo::ProgressSpinner::journal().lines().empty());
    kivo::test::clock().runUntilIdle();
    EXPECT_NE(kivo::ProgressSpinner::spinnerFor(window), nullptr);

    // One hide undoes both shows, so the state is a flag and not a count.
    hud.hideReqProgress();
    EXPECT_FALSE(hud.isShowReqProgress());  // at once
    kivo::test::clock().runUntilIdle();
    EXPECT_EQ(kivo::ProgressSpinner::journal().lines(),
              (std::vector<std::string>{"show animated", "hide animated"}));
    // Hiding must also take the spinner out of its window, not just make it invisible; the subview
    // count below checks the same from the window's side.
    EXPECT_EQ(kivo::ProgressSpinner::spinnerFor(window), nullptr);
    ASSERT_EQ(window->subviews().size(), 1u);  // the root controller's view alone
}

TEST_F(ViewToolTest, ASpinnerLeftShownByATestIsForgottenBetweenTests) {
    KivoSDK_MBProgressHUD::shareInstance().showReqProgress();
    // The HUD is a shared instance that keeps its flag from test to test, so it has to take part
    // in these resets.
    kivo::runResetsForTesting();
    // Otherwise the next test's first show would show nothing.
    EXPECT_FALSE(KivoSDK_MBProgressHUD::shareInstance().isShowReqProgress());
}

}  // namespace
