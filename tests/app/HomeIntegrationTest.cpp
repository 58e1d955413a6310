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
