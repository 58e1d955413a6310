/*
 * Checks how the device description is built from its inputs and how the view and controller tree
 * keeps its links. The first three tests feed DeviceInfo POSIX locale names, environment variables
 * and a property list in the bundle, then read back language tags and the profile. These inputs
 * belong to the whole process, so the tests clear or restore what they set. The last two build
 * small controller and view trees and check the links both ways after valid and refused calls.
 */
#include "platform/uikit/DeviceInfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/AppEnvironment.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/ViewHierarchy.h"
#include "tests/support/TestEnvironment.h"

namespace kivo {
namespace {

// The codeset after the dot is dropped, and a script is added where the region or modifier decides
// it: zh_TW gives zh-Hant-TW and sr_RS@latin gives sr-Latn-RS, while the modifier in de_DE@euro
// leaves no trace.
TEST(DeviceInfo, PosixLocalesBecomeThePlatformsLanguageTags) {
    struct Case {
        const char* locale;
        const char* want;
    };
    const Case cases[] = {
        {"zh_CN.UTF-8", "zh-Hans-CN"},
        {"zh_SG", "zh-Hans-SG"},
        {"zh_TW", "zh-Hant-TW"},
        {"zh_HK.UTF-8", "zh-Hant-HK"},
        {"zh", "zh-Hans"},
        {"en_GB.UTF-8", "en-GB"},
        {"fil_PH", "fil-PH"},
        {"de_DE@euro", "de-DE"},
        {"sr_RS@latin", "sr-Latn-RS"},
        {"C", "en"},
        {"POSIX", "en"},
        {"C.UTF-8", "en"},
        {"ja", "ja"},
        {"  ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(DeviceInfo::languageTagFromPosixLocale(c.locale), c.want);
    }
}

TEST(DeviceInfo, PreferredLanguagesFromTheEnvironment) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lang;
        std::vector<std::string> want;
    };
    // LANGUAGE is a colon-separated list whose order is kept, and it hides LANG: the first row
    // yields en-GB and zh-Hant-TW but no de-DE. LC_ALL likewise beats LANG in the second. The last
    // row must stay last, as it leaves all three variables unset.
    const Case cases[] = {
        {"en_GB:zh_TW", nullptr, "de_DE.UTF-8", {"en-GB", "zh-Hant-TW"}},
        {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", {"fr-FR"}},
        {"", nullptr, "zh_CN.UTF-8", {"zh-Hans-CN"}},
        {nullptr, nullptr, nullptr, {"en"}},
    };
    ::unsetenv("LC_MESSAGES");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.want));
        // The first element spells out std::pair so that the type of the list can be deduced; the
        // bare braces after it convert to that type.
        for (auto [name, value] :
             {std::pair{"LANGUAGE", c.language}, {"LC_ALL", c.lcAll}, {"LANG", c.lang}}) {
            if (value) {
                ::setenv(name, value, 1);
            } else {
                ::unsetenv(name);
            }
        }
        EXPECT_EQ(DeviceInfo::preferredLanguages(), c.want);
    }
    // The environment alone would still give "en" here, so ko-KR can only come from this override.
    DeviceInfo::setPreferredLanguages(std::vector<std::string>{"ko-KR"});
    EXPECT_EQ(DeviceInfo::preferredLanguages(), std::vector<std::string>{"ko-KR"});
    DeviceInfo::setPreferredLanguages(std::nullopt);
}

TEST(DeviceInfo, TheProfileComesFromTheBundleAndKeepsDefaultsForUnusableKeys) {
    std::filesystem::remove(test::bundleDir() + "/DeviceProfile.plist");
    DeviceInfo::reloadProfile();
    EXPECT_EQ(DeviceInfo::profile().idiom, UIUserInterfaceIdiom::Phone);  // no profile: the defaults
    // Integer and real elements both count as numbers. ScreenScale is given as a string, so that
    // one key falls back to its default while the others still apply.
    const std::string path =
        test::writeBundleFile("DeviceProfile.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>ScreenWidth</key><integer>1024</integer>
  <key>ScreenHeight</key><real>768.5</real>
  <key>ScreenScale</key><string>2</string>
  <key>SafeAreaBottomInset</key><integer>0</integer>
  <key>Idiom</key><string>pad</string>
  <key>Orientation</key><string>landscapeRight</string>
</dict></plist>)");
    DeviceInfo::reloadProfile();
    const DeviceProfile p = DeviceInfo::profile();
    EXPECT_EQ(p.screenWidth, 1024);
    EXPECT_EQ(p.screenHeight, 768.5);
    EXPECT_EQ(p.screenScale, DeviceProfile().screenScale);  // a text is no number
    EXPECT_EQ(p.safeAreaBottomInset, 0);
    EXPECT_EQ(p.idiom, UIUserInterfaceIdiom::Pad);
    EXPECT_EQ(p.orientation, UIInterfaceOrientation::LandscapeRight);

    // The main window of such a device: landscape bounds, no inset.
    auto window = UIWindow::makeForMainScreen();
    EXPECT_EQ(window->frame().size.width, 1024);
    EXPECT_EQ(window->frame().size.height, 768.5);
    EXPECT_EQ(window->safeAreaInsets().bottom, 0);

    // Without the removal and the reload, later tests in this process would run on the 1024 by
    // 768.5 landscape device.
    std::filesystem::remove(path);
    DeviceInfo::reloadProfile();
}

TEST(ViewHierarchy, PresentingIsRefusedTwiceAndDismissingEndsTheChain) {
    auto root = UIViewController::make();
    auto first = UIViewController::make();
    auto second = UIViewController::make();
    int completions = 0;
    root->presentViewController(first, true, [&] { ++completions; });
    root->presentViewController(second, true, [&] { ++completions; });  // already presenting
    EXPECT_EQ(root->presentedViewController(), first);
    EXPECT_EQ(first->presentingViewController(), root);
    EXPECT_EQ(first->nextResponder(), root);
    // Completions are counted only once queued work has run; one out of two shows that the refused
    // presentation's block is dropped, not delayed.
    test::clock().runUntilIdle();
    EXPECT_EQ(completions, 1);

    // Called on the presented controller itself, and it must clear the link at both ends.
    first->dismissViewControllerAnimated(true);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(first->presentingViewController(), nullptr);
}

TEST(ViewHierarchy, AViewsNextResponderIsItsControllerOrItsSuperview) {
    auto window = UIWindow::make();
    auto root = UIViewController::make();
    window->setRootViewController(root);
    auto child = UIView::make();
    root->view()->addSubview(child);
    EXPECT_EQ(root->view()->nextResponder(), root);
    EXPECT_EQ(child->nextResponder(), root->view());
    EXPECT_EQ(root->nextResponder(), window);
    EXPECT_EQ(child->window(), window);

    window->addSubview(window);       // a view is never its own subview
    child->addSubview(root->view());  // nor its ancestor's parent
    // The one subview is the root controller's view, so neither refused call added or moved
    // anything.
    EXPECT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(root->view()->superview(), window);

    auto replacement = UIViewController::make();
    window->setRootViewController(replacement);
    EXPECT_EQ(window->subviews(), std::vector<std::shared_ptr<UIView>>{replacement->view()});
}

}  // namespace
}  // namespace kivo
