#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/Json.h"
#include "tests/app/PaliskSession.h"
#include "tests/support/TestEnvironment.h"

using kivo::Json;

namespace {

namespace fs = std::filesystem;
using kivo::test::runSession;
using kivo::test::withoutStatusPushes;

TEST(Palisk, AnswersFailuresAndErrorsThroughTheConsoleEngine) {
    int exitCode = -1;
    auto lines = withoutStatusPushes(runSession(
        "# comment lines and blank lines are skipped\n"
        "\n"
        R"({"mainOrder":"nosuch","subOrder":"x","callbackId":"11","args":"{}"})"
        "\n"
        R"({"mainOrder":"nosuch","subOrder":"x","callbackId":0,"args":"{}"})"
        "\n"
        "{\n",
        &exitCode));
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].object, "KivoSDK");
    EXPECT_EQ(lines[0].method, "ReceivePlatformReceipt");
    EXPECT_EQ(lines[0].message,
              (Json{{"code", "10003"}, {"callbackId", "11"}, {"content", "平台未发现mainOrder->nosuch"}}));
    EXPECT_EQ(lines[1].method, "onKivoPhoneError");
    EXPECT_EQ(lines[1].message, (Json{{"errCode", "10101"}, {"errMsg", "消息接收Json格式有误"}}));
}

TEST(Palisk, QuitCommandEndsTheSessionEarly) {
    int exitCode = -1;
    auto lines = withoutStatusPushes(runSession(
        ":app resign\n:app active\n:quit\n"
        R"({"mainOrder":"nosuch","subOrder":"x","callbackId":"1"})"
        "\n",
        &exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(lines.empty());
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

TEST(Palisk, AdvanceCommandNeedsTheManualClockAndSeconds) {
    auto plain = kivo::test::runPalisk(":advance 1\n:quit\n");
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(occurrences(plain.stderrText, "the clock is not manual"), 1u) << plain.stderrText;

    auto manual = kivo::test::runPalisk(
        ":advance -1\n:advance abc\n:advance 2x\n:advance nan\n:advance 1\n:quit\n", {"--manual-clock"});
    EXPECT_EQ(manual.exitCode, 0);
    EXPECT_EQ(occurrences(manual.stderrText, ":advance needs a number of seconds"), 4u) << manual.stderrText;
    EXPECT_EQ(occurrences(manual.stderrText, "the clock is not manual"), 0u) << manual.stderrText;
    EXPECT_EQ(occurrences(manual.stderrText, "refused"), 0u) << manual.stderrText;
}

TEST(Palisk, StoresArgumentsInUserDefaults) {
    int exitCode = -1;
    runSession("", &exitCode);
    EXPECT_EQ(exitCode, 0);
    const std::string prefs = kivo::test::homeDir() + "/palisk/Library/Preferences";
    ASSERT_TRUE(fs::exists(prefs));
    bool found = false;
    for (const auto& entry : fs::directory_iterator(prefs))
        found = found || entry.path().extension() == ".plist";
    EXPECT_TRUE(found);
}

TEST(Palisk, WithoutADisplayWebPagesAreSimulatedWithOneConsoleLine) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const std::string show =
        R"({"mainOrder":"webView","subOrder":"show","callbackId":"1","args":"{\"url\":\"https://game.example/\"}"})";
    auto result = kivo::test::runPalisk(show + "\n" + show + "\n:wait\n");
    EXPECT_EQ(occurrences(result.stderrText, "palisk: no display (DISPLAY and WAYLAND_DISPLAY unset): web pages use the "
                                             "simulated web view"),
              1u)
        << result.stderrText;
    size_t loaded = 0;
    for (const auto& line : result.stdoutLines) loaded += occurrences(line, "网页加载成功");
    EXPECT_GE(loaded, 1u);
}

}  // namespace
