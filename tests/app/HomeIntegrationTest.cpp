// palisk's start: the bundle and home it is given, and one palisk per home.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/foundation/AtomicFile.h"
#include "tests/app/PaliskSession.h"

using kivo::Json;
using kivo::test::LiveChild;

namespace {

namespace fs = std::filesystem;

// The lines of a child's standard error.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// palisk on the test bundle and home, which is to end at once with status 1 before any engine
// starts, writing one line: that line ("" when it did otherwise).
std::string refusalOn(const std::string& home) {
    auto result = kivo::test::runChild(
        {KIVO_PALISK_BINARY, "--bundle", kivo::test::testBundle(), "--home", home}, "", 30);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.stdoutLines.empty()) << "no engine started";
    auto lines = linesOf(result.stderrText);
    EXPECT_EQ(lines.size(), 1u) << result.stderrText;
    return lines.size() == 1 ? lines[0] : "";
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

    const std::string line = refusalOn(home);
    EXPECT_NE(line.find(home), std::string::npos) << line;
    EXPECT_NE(line.find("pid " + std::to_string(first.pid())), std::string::npos) << line;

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

// A link planted at the lock is never followed: palisk ends as for a home it cannot use and the
// link's target, there or not, stays as it was.
TEST(PaliskHome, ALinkAtTheLockEndsPaliskAndLeavesItsTargetAlone) {
    std::string bytes;
    for (int i = 0; i < 120; ++i) bytes += char('A' + i % 26);
    struct Case {
        const char* label;
        bool targetExists;
    } cases[] = {{"to a file elsewhere", true}, {"to nothing yet", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string home = kivo::test::homeDir() + "/linked-" + std::to_string(c.targetExists);
        const std::string target = kivo::test::homeDir() + "/elsewhere-" + std::to_string(c.targetExists);
        ASSERT_TRUE(kivo::makeFolders(home + "/Library"));
        if (c.targetExists) {
            ASSERT_TRUE(kivo::writeFileAtomically(target, bytes));
        }
        fs::create_symlink(target, home + "/Library/palisk.lock");

        const std::string line = refusalOn(home);
        EXPECT_NE(line.find(home + "/Library/palisk.lock"), std::string::npos) << line;
        EXPECT_TRUE(fs::is_symlink(home + "/Library/palisk.lock"));
        if (c.targetExists) {
            EXPECT_EQ(kivo::readWholeFile(target), bytes);
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
        }
    }
}

// What the app keeps is its own, as in a phone's sandbox: whatever the umask, every file palisk
// writes in its home is 0600 and every folder it makes 0700. A short session leaves a paid order
// archived (its verification failed), a game report kept (the report service failed), the store's
// files, the user defaults, the keychain and the failed-report store.
TEST(PaliskHome, EverythingPaliskKeepsIsTheUsersAloneWhateverTheUmask) {
    auto sandbox = kivo::test::startSandboxForBundle();
    sandbox->script({"/api/recharge/notify/apple", 500, R"({"message":"Internal Server Error"})", 0, 0});
    sandbox->script({"/api/game_trace/step_report", 500, R"({"message":"Internal Server Error"})", 0, 0});
    for (const mode_t mask : {mode_t(000), mode_t(077)}) {
        SCOPED_TRACE(mask);
        const std::string home = kivo::test::homeDir() + "/umask" + std::to_string(mask);
        const mode_t saved = ::umask(mask);  // inherited by the child
        LiveChild palisk(
            {KIVO_PALISK_BINARY, "--bundle", kivo::test::testBundle(), "--home", home, "--manual-clock"});
        ::umask(saved);
        ASSERT_TRUE(palisk.started());
        Json pay = {{"mainOrder", "apple"},
                    {"productInfo", {{"pay_product_id", "com.palisk.demo.gems60"}, {"extension", "modes"}}}};
        palisk.send(kivo::test::requestLine("kivo", "pay", 1, pay));
        ASSERT_TRUE(kivo::test::answerTo(palisk, "1")) << palisk.stderrText();
        palisk.send(kivo::test::requestLine("trace", "gameStep", 2, Json{{"report", "kept"}}));
        ASSERT_TRUE(kivo::test::answerTo(palisk, "2")) << palisk.stderrText();
        EXPECT_EQ(palisk.finish(), 0) << palisk.stderrText();

        std::set<std::string> files;
        auto expectMode = [](const fs::path& path, mode_t want) {
            struct stat st {};
            ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
            EXPECT_EQ(st.st_mode & 07777, want) << path;
        };
        expectMode(home, 0700);
        for (const auto& entry : fs::recursive_directory_iterator(home)) {
            const std::string relative = fs::relative(entry.path(), home).string();
            ASSERT_FALSE(entry.is_symlink()) << relative;
            if (entry.is_directory()) {
                expectMode(entry.path(), 0700);
            } else {
                files.insert(relative.substr(0, relative.find('/', relative.find('/') + 1)));
                expectMode(entry.path(), 0600);
            }
        }
        // The session did write what it should have.
        for (const char* kept :
             {"Documents/Kivo_AppleOrder", "Documents/Kivo_FailTrace", "Library/Preferences",
              "Library/Keychain", "Library/palisk.lock", "StoreKit/PaymentQueue.json", "StoreKit/receipt"})
            EXPECT_TRUE(files.count(kept)) << kept << " in " << ::testing::PrintToString(files);
    }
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
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(prefs)) {
            const std::string name = entry.path().filename();
            // A write the kill cut short leaves its temporary, which the next launch removes.
            if (name.rfind(".kivo-tmp-", 0) == 0) continue;
            files.push_back(name);
            if (entry.path().extension() == ".plist") values = kivo::readPropertyListFile(entry.path());
        }
        EXPECT_EQ(files.size(), 1u) << "nothing moved aside: " << ::testing::PrintToString(files);
        ASSERT_TRUE(values && values->is_object());
        EXPECT_EQ(values->value("argc", int64_t(0)), 6);
        EXPECT_EQ(values->value("argv", std::string()).rfind("0x", 0), 0u) << values->dump();
        EXPECT_EQ(values->value("KivoSDKLaunchedBefore", false), true);
        // Counted once per launch, perhaps after the answer: never less than the launches before.
        EXPECT_GE(values->value("KivoSDK_CheckPreOrderNumKey", int64_t(0)), launch - 1);
    }
}
