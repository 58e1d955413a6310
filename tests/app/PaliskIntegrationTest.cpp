#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/Json.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

using kivo::Json;

namespace {

namespace fs = std::filesystem;

// A copy of the sample bundle in the test's own folder, with the built engine linked in.
std::string testBundle() {
    const fs::path bundle = kivo::test::bundleDir();
    for (const auto& entry : fs::directory_iterator(KIVO_DEMO_BUNDLE)) {
        const fs::path target = bundle / entry.path().filename();
        if (fs::exists(target)) continue;
        if (entry.path().filename() == "Frameworks" || entry.path().filename() == "palisk") {
            fs::create_symlink(entry.path(), target);
        } else {
            fs::copy(entry.path(), target, fs::copy_options::recursive);
        }
    }
    return bundle.string();
}

struct EngineLine {
    std::string object, method;
    Json message;  // the message text parsed
};

std::vector<EngineLine> runSession(const std::string& session, int* exitCode = nullptr) {
    auto result = kivo::test::runChild(
        {KIVO_PALISK_BINARY, "--bundle", testBundle(), "--home", kivo::test::homeDir() + "/palisk"}, session);
    EXPECT_FALSE(result.timedOut) << result.stderrText;
    if (exitCode) *exitCode = result.exitCode;
    std::vector<EngineLine> lines;
    for (const auto& text : result.stdoutLines) {
        Json line = Json::parse(text, nullptr, false);
        EXPECT_TRUE(line.is_object()) << "not a JSON line on stdout: " << text;
        if (!line.is_object()) continue;
        lines.push_back({line.value("object", ""), line.value("method", ""),
                         Json::parse(line.value("message", ""), nullptr, false)});
    }
    return lines;
}

TEST(Palisk, AnswersFailuresAndErrorsThroughTheConsoleEngine) {
    int exitCode = -1;
    auto lines = runSession(
        "# comment lines and blank lines are skipped\n"
        "\n"
        R"({"mainOrder":"nosuch","subOrder":"x","callbackId":"11","args":"{}"})"
        "\n"
        R"({"mainOrder":"nosuch","subOrder":"x","callbackId":0,"args":"{}"})"
        "\n"
        "{\n",
        &exitCode);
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
    auto lines = runSession(
        ":app resign\n:app active\n:quit\n"
        R"({"mainOrder":"nosuch","subOrder":"x","callbackId":"1"})"
        "\n",
        &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(lines.empty());
}

TEST(Palisk, StoresArgumentsInUserDefaults) {
    int exitCode = -1;
    runSession("", &exitCode);
    EXPECT_EQ(exitCode, 0);
    const std::string prefs = kivo::test::homeDir() + "/palisk/Library/Preferences";
    ASSERT_TRUE(fs::exists(prefs));
    bool found = false;
    for (const auto& entry : fs::directory_iterator(prefs)) found = found || entry.path().extension() == ".plist";
    EXPECT_TRUE(found);
}

}  // namespace
