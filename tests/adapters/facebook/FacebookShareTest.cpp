/*
 * Checks sharing from the request to the final reply: which app and dialog mode are chosen, how
 * link and image content is built, and how the end of a dialog becomes success or failure. The
 * fixture starts the client and holds its requests, so a shown dialog waits until the test takes
 * it with takePendingDialog() and ends it by hand. Only then does the reply object hold an answer.
 * Refused requests answer at once and leave no dialog pending. The last test releases the hold and
 * lets the bundle settings decide the outcome.
 */
#include "adapters/facebook/KivoSDK_Facebook_Share_Processor.h"
#include "core/tools/KivoSDK_ViewTool.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/adapters/facebook/FacebookTestSupport.h"

using kivo::FBSDKShareDialogMode;
using kivo::Json;
using kivo::test::expectAnswer;

namespace {

// One picture in two roles: sent as text in a message, and decoded to give the bytes written to
// the bundle files.
const std::string kPngBase64 = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAADCAYAAAC56t6B";

class FacebookShare : public kivo::test::FacebookFixture {
protected:
    // The base set-up must run first, because start() and the hold both use the client it
    // installs. Without start() the shares would be refused as not initialised.
    void SetUp() override {
        FacebookFixture::SetUp();
        start();
        client->setHoldRequests(true);
    }
};

// Channel 0, "0" or no channel means the Facebook app; 1 and "2" lead to Messenger. Facebook is
// checked first and is needed for both: with only Messenger installed, channel 1 still answers
// that Facebook is missing.
TEST_F(FacebookShare, ChannelAndInstalledAppsMatrix) {
    struct Case {
        bool facebook, messenger;
        Json channel;  // null: not sent
        int code;      // 0: a dialog is shown
        const char* text;
        FBSDKShareDialogMode mode;
    } cases[] = {
        {false, true, 0, 60103, "设备未安装Facebook应用", {}},
        {false, true, 1, 60103, "设备未安装Facebook应用", {}},
        {false, false, nullptr, 60103, "设备未安装Facebook应用", {}},
        {true, false, 1, 60103, "设备FacebookMessage未安装", {}},
        {true, false, "2", 60103, "设备FacebookMessage未安装", {}},
        {true, false, 0, 0, "", FBSDKShareDialogMode::Native},
        {true, false, nullptr, 0, "", FBSDKShareDialogMode::Native},
        {true, false, "0", 0, "", FBSDKShareDialogMode::Native},
        // Messenger's dialog keeps the default mode, which the client settles when showing it.
        {true, true, 1, 0, "", FBSDKShareDialogMode::Browser},
    };
    // Makes the two kinds of dialog distinguishable: the Facebook one asks for Native itself,
    // while one left on the default mode ends up as Browser.
    client->setAutomaticModeResolvesTo(FBSDKShareDialogMode::Browser);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.facebook ? "fb " : "") + (c.messenger ? "messenger " : "") +
                     c.channel.dump());
        client->setInstalled(c.facebook, c.messenger);
        Json args = {{"link", "https://palisk.example/invite"}, {"link_show", "Join me"}};
        if (!c.channel.is_null()) args["fb_channle"] = c.channel;
        auto commiter = send("shareLink", args);
        if (c.code != 0) {
            expectAnswer(commiter, c.code, c.text);
            // A refusal must come before any dialog is created, otherwise a later
            // takePendingDialog() would hand out the wrong one.
            EXPECT_EQ(client->pendingDialogCount(), 0u);
            continue;
        }
        auto dialog = client->takePendingDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->mode(), c.mode);
        const auto* link = std::get_if<kivo::FBSDKShareLinkContent>(&dialog->shareContent());
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->contentURL, "https://palisk.example/invite");
        EXPECT_EQ(link->quote, "Join me");
        EXPECT_EQ(dialog->fromViewController(), KivoSDK_ViewTool::getCurrentVC());
        // A post ID that is not empty counts as success in both modes, so one result fits every
        // row.
        dialog->completeWithResults({{"postId", "1_2"}});
        expectAnswer(commiter, 0, "分享成功");
    }
}

// The one img_path value may be a file path, base64 text or the name of a bundle file. The content
// decides, not the extension: level.dat is accepted because it holds the picture, notes.txt is
// refused although it exists, and share.jpg is not matched to share.png.
TEST_F(FacebookShare, ImageComesFromAFileBase64OrTheBundle) {
    auto png = KivoSDK_ViewTool::convertToImageByBase64String(kPngBase64);
    ASSERT_TRUE(png);
    const std::string bytes(png->data.begin(), png->data.end());
    const std::string file = kivo::test::writeBundleFile("shots/level.dat", bytes);
    kivo::test::writeBundleFile("share.png", bytes);
    kivo::test::writeBundleFile("notes.txt", "not an image");
    struct Case {
        Json imgPath;
        bool shown;
    } cases[] = {
        {file, true},         {kPngBase64, true},      {"share.png", true}, {"share.jpg", false},
        {"notes.txt", false}, {"/no/such.png", false}, {"", false},         {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.imgPath.dump());
        Json args = Json::object();
        // Null leaves the key out altogether, so a missing path is tested apart from the empty
        // one; both get the same answer.
        if (!c.imgPath.is_null()) args["img_path"] = c.imgPath;
        auto commiter = send("shareImg", args);
        if (!c.shown) {
            expectAnswer(commiter, 60107, "facebook分享失败，参数有误");
            continue;
        }
        auto dialog = client->takePendingDialog();
        ASSERT_NE(dialog, nullptr);
        const auto* photo = std::get_if<kivo::FBSDKSharePhotoContent>(&dialog->shareContent());
        ASSERT_NE(photo, nullptr);
        ASSERT_EQ(photo->photos.size(), 1u);
        EXPECT_TRUE(photo->photos[0].isUserGenerated);
        // Whichever source was used, the client must receive the same bytes as the decoded
        // original.
        EXPECT_EQ(photo->photos[0].image.data, png->data);
        dialog->cancel();
        expectAnswer(commiter, 60107, "用户取消分享");
    }
}

// Text that does not parse gives 10101, while a link that is absent or only blanks gives 10102.
TEST_F(FacebookShare, RequestErrors) {
    expectAnswer(send("shareLink", Json{{"link_show", "q"}}), 10102, "参数为空");
    expectAnswer(send("shareLink", Json{{"link", " "}}), 10102, "参数为空");
    expectAnswer(send("shareLink", kivo::OptText("{")), 10101, "参数格式有误");
    expectAnswer(send("shareImg", kivo::OptText("[1")), 10101, "参数格式有误");
    // A share type other than link and image.
    std::vector<std::pair<int, std::string>> failures;
    // Calls the processor directly with 2 as the share type. The link and channel would do for a
    // link share, so the type alone causes the failure.
    KivoSDK_Facebook_Share_Processor::ShareInstance().shareWithFbChannle(
        0, 2, Json{{"link", "https://palisk.example"}}, nullptr, [&](int code, const kivo::OptText& text) {
            failures.push_back({code, text.value_or("")});
        });
    EXPECT_EQ(failures, (std::vector<std::pair<int, std::string>>{{60107, "facebook分享失败，参数有误"}}));
    // A dialog that cannot be shown.
    client->setCanShowDialogs(false);
    // Done last, because the client stays unable to show dialogs for the rest of the test.
    expectAnswer(send("shareLink", Json{{"link", "https://palisk.example"}}), 60107, "展开分享失败");
    EXPECT_EQ(client->pendingDialogCount(), 0u);
}

// A finished dialog without a post ID is read differently by mode: in the browser, a missing or
// empty ID counts as cancelled, while in the native dialog it is a success.
TEST_F(FacebookShare, OutcomesOfTheDialog) {
    struct Case {
        const char* name;
        FBSDKShareDialogMode mode;
        std::function<void(kivo::FBSDKShareDialog&)> outcome;
        int code;
        const char* text;
    } cases[] = {
        {"browser, empty post id", FBSDKShareDialogMode::Browser,
         [](auto& d) {
             d.completeWithResults({{"postId", ""}});
         },
         60107, "用户取消分享"},
        {"browser, no post id", FBSDKShareDialogMode::Browser, [](auto& d) { d.completeWithResults({}); },
         60107, "用户取消分享"},
        {"browser, post id", FBSDKShareDialogMode::Browser,
         [](auto& d) {
             d.completeWithResults({{"postId", "9"}});
         },
         0, "分享成功"},
        {"native, no post id", FBSDKShareDialogMode::Native, [](auto& d) { d.completeWithResults({}); }, 0,
         "分享成功"},
        {"failed", FBSDKShareDialogMode::Native,
         [](auto& d) {
             // The reply prints the error's code and its user info as JSON; the description "bad"
             // does not appear in it.
             d.failWithError({100, "bad", Json{{"message", "invalid link"}}});
         },
         60107, R"(fbshare error。 errorCode:100 ,errorMsg:{  "message" : "invalid link"})"},
        {"cancelled", FBSDKShareDialogMode::Native, [](auto& d) { d.cancel(); }, 60107, "用户取消分享"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto commiter = send("shareLink", Json{{"link", "https://palisk.example"}});
        auto dialog = client->takePendingDialog();
        ASSERT_NE(dialog, nullptr);
        // Changed after the dialog was shown, which works because the mode is looked at when the
        // result arrives, not when the share begins.
        dialog->setMode(c.mode);
        c.outcome(*dialog);
        // A dialog that reports again answers nobody.
        dialog->cancel();
        // Checked after both reports, since a second answer caused by the extra cancel would
        // otherwise go unnoticed.
        expectAnswer(commiter, c.code, c.text);
    }
}

// The dialogs are taken oldest first but ended in reverse order, with different outcomes. If the
// open request were kept in one shared place, the second share would replace the first and the
// answers would be lost or swapped.
TEST_F(FacebookShare, OverlappingSharesEachGetTheirOwnAnswer) {
    auto first = send("shareLink", Json{{"link", "https://palisk.example/1"}});
    auto second = send("shareLink", Json{{"link", "https://palisk.example/2"}});
    auto firstDialog = client->takePendingDialog();
    auto secondDialog = client->takePendingDialog();
    ASSERT_TRUE(firstDialog && secondDialog);
    secondDialog->cancel();
    firstDialog->completeWithResults({{"postId", "1"}});
    expectAnswer(first, 0, "分享成功");
    expectAnswer(second, 60107, "用户取消分享");
}

TEST_F(FacebookShare, BundleOutcomeCompletesOnTheMainQueue) {
    // Undoes the hold from SetUp, so the dialog ends by itself with the outcome named in
    // Facebook.plist.
    client->setHoldRequests(false);
    struct Case {
        const char* outcome;
        int code;
        const char* text;
    } cases[] = {{"completed", 0, "分享成功"}, {"cancelled", 60107, "用户取消分享"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        // Must be written before send(), so that the share finds the outcome for this round.
        kivo::test::writeBundleFile("Facebook.plist",
                                    *kivo::writeXmlPropertyList(Json{{"ShareOutcome", c.outcome}}));
        auto commiter = send("shareLink", Json{{"link", "https://palisk.example"}});
        // Nothing may be answered inside the call; the reply comes only when the queued work runs
        // on the next line.
        EXPECT_TRUE(commiter->answers().empty());
        kivo::test::clock().runUntilIdle();
        expectAnswer(commiter, c.code, c.text);
    }
    kivo::test::writeBundleFile("Facebook.plist",
                                *kivo::writeXmlPropertyList(Json{{"ShareOutcome", "failed"}}));
    auto failed = send("shareLink", Json{{"link", "https://palisk.example"}});
    kivo::test::clock().runUntilIdle();
    ASSERT_EQ(failed->answers().size(), 1u);
    EXPECT_EQ(failed->answers()[0].code, 60107);
    // Only the start of the text is compared, up to the point where the client's own error details
    // follow.
    EXPECT_EQ(failed->answers()[0].text->rfind("fbshare error。 errorCode:2 ,errorMsg:", 0), 0u);
}

}  // namespace
