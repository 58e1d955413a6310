// palisk's start: the bundle and home it is given, and one palisk per home.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/AtomicFile.h"
#include "tests/app/PaliskSession.h"

using kivo::Json;
using kivo::test::LiveChild;

namespace {

// The lines of a child's standard error.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(PaliskHome, ASecondPaliskOnTheSameHomeExitsNamingTheOneThatHoldsIt) {
    const std::string home = kivo::test::homeDir() + "/palisk";
    LiveChild first(
        {KIVO_PALISK_BINARY, "--bundle", kivo::test::testBundle(), "--home", home, "--manual-clock"});
    ASSERT_TRUE(first.started());
    // Running: it has answered a request.
    first.send(kivo::test::requestLine("nosuch", "x", 1, Json::object()));
    ASSERT_TRUE(first.waitForLine([](const std::string& l) {
        return kivo::test::answerIn(l, "1").has_value();
    })) << first.stderrText();

    auto second = kivo::test::runChild(
        {KIVO_PALISK_BINARY, "--bundle", kivo::test::testBundle(), "--home", home}, "", 30);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.stdoutLines.empty()) << "no engine started";
    auto lines = linesOf(second.stderrText);
    ASSERT_EQ(lines.size(), 1u) << second.stderrText;
    EXPECT_NE(lines[0].find(home), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("pid " + std::to_string(first.pid())), std::string::npos) << lines[0];

    // The first goes on undisturbed, and once it has ended the home is free.
    first.send(kivo::test::requestLine("nosuch", "x", 2, Json::object()));
    EXPECT_TRUE(
        first.waitForLine([](const std::string& l) { return kivo::test::answerIn(l, "2").has_value(); }));
    EXPECT_EQ(first.finish(), 0) << first.stderrText();
    auto third = kivo::test::runChild(
        {KIVO_PALISK_BINARY, "--bundle", kivo::test::testBundle(), "--home", home}, "", 30);
    EXPECT_EQ(third.exitCode, 0) << third.stderrText;
}

TEST(PaliskHome, BadStartArgumentsEndAtOnceWithOneLineSayingWhatIsWrong) {
    const std::string plainFile = kivo::test::homeDir() + "/not-a-folder";
    std::ofstream(plainFile) << "keep me";
    const std::string bundle = kivo::test::testBundle();
    const std::string home = kivo::test::homeDir() + "/palisk";
    struct Case {
        std::vector<std::string> argv;
        std::string says;
    };
    const Case cases[] = {
        {{KIVO_PALISK_BINARY, "--bundle", "/nonexistent", "--home", home}, "/nonexistent"},
        {{KIVO_PALISK_BINARY, "--bundle", plainFile, "--home", home}, plainFile},
        {{KIVO_PALISK_BINARY, "--bundle", kivo::test::homeDir(), "--home", home}, "no engine"},
        {{KIVO_PALISK_BINARY, "--bundle", bundle, "--home", plainFile}, plainFile + " is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv[2] + " " + c.argv[4]);
        auto result = kivo::test::runChild(c.argv, "", 30);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 1);
        auto lines = linesOf(result.stderrText);
        ASSERT_EQ(lines.size(), 1u) << result.stderrText;
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    }
    EXPECT_EQ(kivo::readWholeFile(plainFile).value_or(""), "keep me");
}

}  // namespace

// A user default is on its way to the disk once its write returns: a palisk killed right after its
// first answer leaves every value its launch wrote, and the next launch starts from them.
TEST(PaliskHome, UserDefaultsWrittenBeforeTheFirstAnswerOutliveAKill) {
    const std::string home = kivo::test::paliskHome();
    const std::string bundle = kivo::test::testBundle();
    const std::string prefs = home + "/Library/Preferences";
    for (int launch = 1; launch <= 3; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        LiveChild palisk({KIVO_PALISK_BINARY, "--bundle", bundle, "--home", home, "--manual-clock"});
        ASSERT_TRUE(palisk.started());
        palisk.send(kivo::test::requestLine("sys", "info", 1, Json{{"tag", "model"}}));
        ASSERT_TRUE(kivo::test::answerTo(palisk, "1")) << palisk.stderrText();
        EXPECT_EQ(palisk.killWith(SIGKILL), -1);

        std::optional<Json> values;
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(prefs)) {
            ++files;
            if (entry.path().extension() == ".plist") values = kivo::readPropertyListFile(entry.path());
        }
        EXPECT_EQ(files, 1u) << "nothing moved aside, no temporary file left";
        ASSERT_TRUE(values && values->is_object());
        EXPECT_EQ(values->value("argc", int64_t(0)), 6);
        EXPECT_EQ(values->value("argv", std::string()).rfind("0x", 0), 0u) << values->dump();
        EXPECT_EQ(values->value("KivoSDKLaunchedBefore", false), true);
        // Counted once per launch, perhaps after the answer: never less than the launches before.
        EXPECT_GE(values->value("KivoSDK_CheckPreOrderNumKey", int64_t(0)), launch - 1);
    }
}
