/*
 * Feeds scripted sessions to palisk and checks what the engine receives, what the console prints
 * on standard error and how the process exits. A session is text with one entry per line, either a
 * JSON request or a command that begins with a colon. Tests that need only the engine's messages
 * use runSession, and those that also read the console use runPalisk and count phrases with
 * occurrences(). A run has ended before its output is checked.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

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
    auto lines = withoutStatusPushes(
        runSession("# comment lines and blank lines are skipped\n"
                   "\n"
                   R"({"mainOrder":"nosuch","subOrder":"x","callbackId":"11","args":"{}"})"
                   "\n"
                   R"({"mainOrder":"nosuch","subOrder":"x","callbackId":0,"args":"{}"})"
                   "\n"
                   "{\n",
                   &exitCode));
    EXPECT_EQ(exitCode, 0);
    // Three inputs give two messages: identifier "11" is answered, identifier 0 asks for no
    // answer, and the lone brace raises an error that carries no callbackId.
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
    // The request stands after :quit, so an answer to it would show that input is still read past
    // the command.
    auto lines =
        withoutStatusPushes(runSession(":app resign\n:app active\n:quit\n"
                                       R"({"mainOrder":"nosuch","subOrder":"x","callbackId":"1"})"
                                       "\n",
                                       &exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(lines.empty());
}

// Counts matches that do not overlap, as the search resumes behind each one: "aa" is found twice
// in "aaaa". The part must not be empty, or the search would never move on.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

TEST(Palisk, AdvanceCommandNeedsTheManualClockAndSeconds) {
    auto plain = kivo::test::runPalisk(":advance 1\n:quit\n");
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(occurrences(plain.stderrText, "the clock is not manual"), 1u) << plain.stderrText;

    // Four of the five values are turned down: a negative number, a word, a number with trailing
    // text, and nan. The last, 1, is accepted, hence a count of exactly four.
    auto manual = kivo::test::runPalisk(
        ":advance -1\n:advance abc\n:advance 2x\n:advance nan\n:advance 1\n:quit\n", {"--manual-clock"});
    EXPECT_EQ(manual.exitCode, 0);
    EXPECT_EQ(occurrences(manual.stderrText, ":advance needs a number of seconds"), 4u) << manual.stderrText;
    EXPECT_EQ(occurrences(manual.stderrText, "the clock is not manual"), 0u) << manual.stderrText;
    EXPECT_EQ(occurrences(manual.stderrText, "refused"), 0u) << manual.stderrText;
}

TEST(Palisk, ConsoleEngineReadsCallIdentifiersAsTheSdkDoes) {
    using namespace std::string_literals;
    // The s suffix makes the joined literals one std::string, so the appended NUL stays in the
    // input as a byte. Added to a plain literal, '\0' would only be pointer arithmetic.
    auto result =
        kivo::test::runPalisk(R"({"mainOrder":"nosuch","subOrder":"x","callbackId":"18446744073709552000"})"
                              "\n"
                              R"({"mainOrder":"nosuch","subOrder":"x","callbackId":1e20})"
                              "\n"
                              // No answer is due for these: the SDK reads no digits after the vertical tab.
                              R"({"mainOrder":"nosuch","subOrder":"x","callbackId":"\u000b12"})"
                              "\n"
                              // Cut at the NUL this line would be a valid request.
                              R"({"mainOrder":"nosuch","subOrder":"x","callbackId":"5"})"s +
                              '\0' + "tail\n");
    EXPECT_EQ(result.exitCode, 0);
    // Had the console engine read 12 out of the vertical-tab identifier, it would be waiting for
    // an answer that never comes.
    EXPECT_EQ(occurrences(result.stderrText, "gave up waiting"), 0u) << result.stderrText;
    std::vector<Json> receipts, errors;
    for (const auto& text : result.stdoutLines) {
        Json line = Json::parse(text, nullptr, false);
        Json message = Json::parse(line.value("message", ""), nullptr, false);
        if (line.value("method", "") == "ReceivePlatformReceipt") receipts.push_back(message);
        if (line.value("method", "") == "onKivoPhoneError") errors.push_back(message);
    }
    ASSERT_EQ(receipts.size(), 2u) << result.stderrText;
    // The number sent is above the largest signed 64-bit value, so the identifier stops at that
    // limit instead of wrapping round.
    EXPECT_EQ(receipts[0].value("callbackId", ""), "9223372036854775807");
    EXPECT_EQ(receipts[1].value("callbackId", ""), "1");  // "1e+20", as the SDK writes it
    EXPECT_EQ(errors, (std::vector<Json>{Json{{"errCode", "10101"}, {"errMsg", "消息接收Json格式有误"}}}));
}

TEST(Palisk, AdvanceIsBoundedAndEndsOnATerminationSignal) {
    // The limit is 30 days of 86,400 seconds. The first value is one second over it, the second
    // far beyond any 64-bit integer.
    auto bounded = kivo::test::runPalisk(":advance 2592001\n:advance 1e300\n:quit\n", {"--manual-clock"});
    EXPECT_EQ(bounded.exitCode, 0);
    EXPECT_EQ(occurrences(bounded.stderrText, ":advance moves at most 2592000 seconds"), 2u)
        << bounded.stderrText;

    // Heartbeats and the other timers keep the main thread busy for a long while over many
    // months; SIGTERM, sent once the request before them is answered, ends the session at once.
    std::string session = R"({"mainOrder":"nosuch","subOrder":"x","callbackId":"1"})"
                          "\n";
    // Together these ask for 6,000 days, over 16 years of timers.
    for (int i = 0; i < 200; ++i) session += ":advance 2592000\n";
    auto signalled =
        kivo::test::runPalisk(session, {"--manual-clock"}, 30, {"ReceivePlatformReceipt", SIGTERM});
    EXPECT_FALSE(signalled.timedOut);
    // Status 0 means palisk caught the signal and ended in order; a process killed by SIGTERM
    // would not exit with 0.
    EXPECT_EQ(signalled.exitCode, 0) << signalled.stderrText;
}

TEST(Palisk, StoresArgumentsInUserDefaults) {
    int exitCode = -1;
    // An empty session is enough, because the launch itself writes the defaults.
    runSession("", &exitCode);
    EXPECT_EQ(exitCode, 0);
    const std::string prefs = kivo::test::homeDir() + "/palisk/Library/Preferences";
    // Iterating over a missing folder would throw, so its existence is asserted first.
    ASSERT_TRUE(fs::exists(prefs));
    bool found = false;
    for (const auto& entry : fs::directory_iterator(prefs))
        found = found || entry.path().extension() == ".plist";
    EXPECT_TRUE(found);
}

TEST(Palisk, WithoutADisplayWebPagesAreSimulatedWithOneConsoleLine) {
    // The child inherits this environment, so both variables must be gone before it starts. They
    // stay unset for the rest of this test process.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const std::string show =
        R"({"mainOrder":"webView","subOrder":"show","callbackId":"1","args":"{\"url\":\"https://game.example/\"}"})";
    auto result = kivo::test::runPalisk(show + "\n" + show + "\n:wait\n");
    // Two pages are shown, yet the notice must appear only once.
    EXPECT_EQ(occurrences(result.stderrText,
                          "palisk: no display (DISPLAY and WAYLAND_DISPLAY unset): web pages use the "
                          "simulated web view"),
              1u)
        << result.stderrText;
    size_t loaded = 0;
    for (const auto& line : result.stdoutLines) loaded += occurrences(line, "网页加载成功");
    EXPECT_GE(loaded, 1u);
}

}  // namespace
