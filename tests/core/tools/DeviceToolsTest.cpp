#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/tools/KivoSDK_KeyChainStore.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/security/Keychain.h"
#include "platform/uikit/DeviceInfo.h"
#include "platform/uikit/Haptics.h"
#include "platform/uikit/Screen.h"
#include "tests/support/TestEnvironment.h"

namespace {

using kivo::Json;

constexpr const char* kInfoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>CFBundleIdentifier</key><string>com.kivo.demo</string>
  <key>CFBundleDisplayName</key><string>演示</string>
  <key>CFBundleShortVersionString</key><string>1.2.3</string>
  <key>CFBundleVersion</key><integer>7</integer>
  <key>Custom</key><array><string>x</string></array>
</dict></plist>)";

class DeviceToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kivo::test::writeBundleFile("Info.plist", kInfoPlist);
        kivo::Bundle::reload();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = kivo::test::homeDir() + "/keychain." + info->name();
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(folder + ".other");
        keychain = newRun();
    }
    void TearDown() override {
        kivo::DeviceInfo::setProcRoot(std::nullopt);
        kivo::DeviceInfo::setProfile(std::nullopt);
        kivo::DeviceInfo::setPreferredLanguages(std::nullopt);
        kivo::DeviceInfo::setCurrentLocaleIdentifier(std::nullopt);
    }

    // A later launch of the app: fresh objects over the same keychain folder.
    std::shared_ptr<kivo::FileKeychain> newRun() {
        auto k = std::make_shared<kivo::FileKeychain>(folder);
        kivo::Keychain::install(k);
        return k;
    }

    size_t adds() const {
        size_t n = 0;
        for (const auto& c : keychain->calls()) n += c.operation == "add";
        return n;
    }

    std::string folder;
    std::shared_ptr<kivo::FileKeychain> keychain;
};

TEST_F(DeviceToolsTest, AppFactsComeFromTheInformationList) {
    EXPECT_EQ(KivoSDK_Tool_SysInfo::getBundleid(), "com.kivo.demo");
    EXPECT_EQ(KivoSDK_Tool_SysInfo::getAppName(), "演示");
    EXPECT_EQ(KivoSDK_Tool_SysInfo::getAppVersion(), "1.2.3");
    EXPECT_EQ(KivoSDK_Tool_SysInfo::getAppBuildVersion(), "7");
    EXPECT_EQ(KivoSDK_Tool_SysInfo::getMainBundleInfoWithKey("Custom"), Json::array({"x"}));
    EXPECT_EQ(KivoSDK_Tool_SysInfo::getMainBundleInfoWithKey("Missing"), std::nullopt);
}

TEST_F(DeviceToolsTest, TheDeviceIdIsAnUpperCaseUuidKeptUnderTheBundleIdentifier) {
    const std::string id = KivoSDK_Tool_SysInfo::getUUID();
    EXPECT_TRUE(
        std::regex_match(id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << id;
    EXPECT_EQ(KivoSDK_Tool_SysInfo::getUUID(), id);
    EXPECT_EQ(KivoSDK_KeyChainStore::load("com.kivo.demo"), Json(id));
    EXPECT_EQ(adds(), 1u);
}

TEST_F(DeviceToolsTest, TheDeviceIdOutlivesTheProcess) {
    const std::string first = KivoSDK_Tool_SysInfo::getUUID();
    keychain = newRun();
    EXPECT_EQ(KivoSDK_Tool_SysInfo::getUUID(), first);
    EXPECT_EQ(adds(), 0u);

    // Another device's keychain gets an id of its own.
    kivo::Keychain::install(std::make_shared<kivo::FileKeychain>(folder + ".other"));
    EXPECT_NE(KivoSDK_Tool_SysInfo::getUUID(), first);
}

TEST_F(DeviceToolsTest, ConcurrentFirstCallsCreateExactlyOneId) {
    constexpr int kThreads = 16;
    std::vector<std::string> ids(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            ids[i] = KivoSDK_Tool_SysInfo::getUUID();
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 1u);
    EXPECT_EQ(adds(), 1u);
    EXPECT_EQ(keychain->items().size(), 1u);
}

TEST_F(DeviceToolsTest, OnceTheItemIsRemovedTheNextCallCreatesAndStoresANewId) {
    const std::string first = KivoSDK_Tool_SysInfo::getUUID();
    ASSERT_EQ(keychain->deleteItems(KivoSDK_KeyChainStore::getKeychainQuery("com.kivo.demo")),
              kivo::errSecSuccess);
    const std::string second = KivoSDK_Tool_SysInfo::getUUID();
    EXPECT_NE(second, first);
    EXPECT_EQ(KivoSDK_Tool_SysInfo::getUUID(), second);
    EXPECT_EQ(KivoSDK_KeyChainStore::load("com.kivo.demo"), Json(second));
}

TEST_F(DeviceToolsTest, AnEmptyStoredIdIsReplaced) {
    KivoSDK_KeyChainStore::save("com.kivo.demo", "");
    const std::string id = KivoSDK_Tool_SysInfo::getUUID();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(KivoSDK_Tool_SysInfo::getUUID(), id);
}

TEST_F(DeviceToolsTest, WhileTheKeychainIsLockedEveryCallGivesADifferentId) {
    keychain->setLocked(true);
    const std::string a = KivoSDK_Tool_SysInfo::getUUID();
    const std::string b = KivoSDK_Tool_SysInfo::getUUID();
    EXPECT_NE(a, b);
    keychain->setLocked(false);
    const std::string c = KivoSDK_Tool_SysInfo::getUUID();
    EXPECT_EQ(KivoSDK_Tool_SysInfo::getUUID(), c);
}

TEST_F(DeviceToolsTest, LanguageCodeFromTheFirstPreferredLanguage) {
    struct Case {
        std::vector<std::string> languages;
        kivo::OptText want;
    };
    const Case cases[] = {
        {{"zh-Hans-CN", "en-US"}, "zh-CN"},
        {{"zh-Hans"}, "zh-CN"},
        {{"zh-Hant-TW"}, "zh-TW"},
        {{"zh-Hant-HK"}, "zh-TW"},
        {{"en-GB", "zh-Hans-CN"}, "en"},
        {{"fil-PH"}, "tl"},
        {{"fil"}, "tl"},
        {{"ja"}, "ja"},
        {{"pt-BR"}, "pt"},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languages.empty() ? "(none)" : c.languages.front());
        kivo::DeviceInfo::setPreferredLanguages(c.languages);
        EXPECT_EQ(KivoSDK_Tool_SysInfo::getSysDefaultLanguageCode(), c.want);
    }
}

TEST_F(DeviceToolsTest, LanguageCodeFromTheEnvironment) {
    struct Case {
        const char* lang;
        const char* want;
    };
    const Case cases[] = {
        {"zh_CN.UTF-8", "zh-CN"},
        {"zh_TW.UTF-8", "zh-TW"},
        {"en_GB.UTF-8", "en"},
        {"fil_PH", "tl"},
        {"C", "en"},
        {"de", "de"},
    };
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(KivoSDK_Tool_SysInfo::getSysDefaultLanguageCode(), c.want);
    }
}

TEST_F(DeviceToolsTest, CountryCodeOfTheCurrentLocale) {
    kivo::DeviceInfo::setCurrentLocaleIdentifier("en_GB");
    EXPECT_EQ(KivoSDK_Tool_SysInfo::getSysDefaultCountryCode(), "GB");
    kivo::DeviceInfo::setCurrentLocaleIdentifier("es_419");
    EXPECT_EQ(KivoSDK_Tool_SysInfo::getSysDefaultCountryCode(), "419");
    kivo::DeviceInfo::setCurrentLocaleIdentifier("en");
    EXPECT_EQ(KivoSDK_Tool_SysInfo::getSysDefaultCountryCode(), std::nullopt);
}

TEST_F(DeviceToolsTest, ScreenResolutionIsInPixelsAndFollowsTheOrientation) {
    auto screen = std::make_shared<kivo::SimulatedScreen>();
    kivo::UIScreen::install(screen);
    kivo::DeviceProfile profile;
    profile.screenWidth = 390;
    profile.screenHeight = 844;
    profile.screenScale = 3;
    kivo::DeviceInfo::setProfile(profile);

    EXPECT_EQ(Json::parse(KivoSDK_Tool_SysInfo::getScreenResolution()),
              Json::parse(R"({"width": "1170.000000", "height": "2532.000000"})"));
    screen->setInterfaceOrientation(kivo::UIInterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(Json::parse(KivoSDK_Tool_SysInfo::getScreenResolution()),
              Json::parse(R"({"width": "2532.000000", "height": "1170.000000"})"));
    profile.screenScale = 2.5;
    kivo::DeviceInfo::setProfile(profile);
    EXPECT_EQ(Json::parse(KivoSDK_Tool_SysInfo::getScreenResolution()),
              Json::parse(R"({"width": "2110.000000", "height": "975.000000"})"));
}

TEST_F(DeviceToolsTest, MachineAndSystemFacts) {
    struct utsname u {};
    ASSERT_EQ(::uname(&u), 0);
    EXPECT_EQ(KivoSDK_Tool_SysInfo::getMachineModel(), u.machine);
    EXPECT_FALSE(KivoSDK_Tool_SysInfo::getSysVersion().empty());
    const double memory = KivoSDK_Tool_SysInfo::getUsedMemory();
    EXPECT_GT(memory, 0.0);
    EXPECT_LT(memory, 1024.0 * 1024.0);
    EXPECT_GE(KivoSDK_Tool_SysInfo::getCpuUsage(), 0.0f);
}

// A made-up /proc tree.
class ProcTree {
public:
    explicit ProcTree(const std::string& root) : root_(root) {
        std::filesystem::remove_all(root_);
        kivo::makeFolders(root_ + "/self/task");
        kivo::DeviceInfo::setProcRoot(root_);
    }
    void file(const std::string& path, const std::string& contents) {
        kivo::makeFolders(std::filesystem::path(root_ + "/" + path).parent_path().string());
        kivo::writeFileAtomically(root_ + "/" + path, contents);
    }
    // A thread record with its state, busy ticks and start tick.
    void thread(int tid, char state, long busyTicks, long startTicks) {
        std::string stat = std::to_string(tid) + " (worker (1)) " + state + " 1 1 1 0 -1 0 0 0 0 0 " +
                           std::to_string(busyTicks) + " 0 0 0 20 0 2 0 " + std::to_string(startTicks) +
                           " 0 0";
        file("self/task/" + std::to_string(tid) + "/stat", stat);
    }

private:
    std::string root_;
};

TEST_F(DeviceToolsTest, MemoryAndProcessorUseFromTheProcessRecords) {
    const long hz = ::sysconf(_SC_CLK_TCK);
    const long page = ::sysconf(_SC_PAGESIZE);
    ProcTree proc(kivo::test::homeDir() + "/proc");
    proc.file("uptime", "100.00 50.00\n");
    proc.file("self/statm", "1000 " + std::to_string(3 * 1024 * 1024 / page) + " 10 1 0 100 0\n");
    proc.thread(11, 'R', 50 * hz, 0);       // half a core over its 100 s
    proc.thread(12, 'S', 5 * hz, 90 * hz);  // half a core over its 10 s
    proc.thread(13, 'I', 100 * hz, 0);      // idle: left out
    EXPECT_DOUBLE_EQ(KivoSDK_Tool_SysInfo::getRamMemory(), 3.0);
    EXPECT_DOUBLE_EQ(KivoSDK_Tool_SysInfo::getUsedMemory(), 3.0);
    EXPECT_FLOAT_EQ(KivoSDK_Tool_SysInfo::getCpuUsage(), 100.0f);

    // A second look rates what happened in between: thread 11 worked 1 s of the last 2 s.
    proc.file("uptime", "102.00 50.00\n");
    proc.thread(11, 'R', 51 * hz, 0);
    proc.thread(12, 'S', 5 * hz, 90 * hz);
    EXPECT_FLOAT_EQ(KivoSDK_Tool_SysInfo::getCpuUsage(), 50.0f);

    // Memory from the status record when there is no statm.
    std::filesystem::remove(kivo::test::homeDir() + "/proc/self/statm");
    proc.file("self/status", "Name:\tpalisk\nVmRSS:\t    5120 kB\n");
    EXPECT_DOUBLE_EQ(KivoSDK_Tool_SysInfo::getUsedMemory(), 5.0);
}

TEST_F(DeviceToolsTest, UnreadableRecordsGiveTheFailureValues) {
    const double kMemoryUnknown = std::pow(2.0, 63);
    kivo::DeviceInfo::setProcRoot(kivo::test::homeDir() + "/no-such-proc");
    EXPECT_EQ(KivoSDK_Tool_SysInfo::getRamMemory(), kMemoryUnknown);
    EXPECT_EQ(KivoSDK_Tool_SysInfo::getUsedMemory(), kMemoryUnknown);
    EXPECT_EQ(KivoSDK_Tool_SysInfo::getCpuUsage(), -1.0f);

    ProcTree proc(kivo::test::homeDir() + "/proc-bad");
    proc.file("uptime", "100.00 50.00\n");
    proc.thread(11, 'R', 10, 0);
    proc.file("self/task/12/stat", "12 (broken");
    EXPECT_EQ(KivoSDK_Tool_SysInfo::getCpuUsage(), -1.0f);
}

TEST_F(DeviceToolsTest, ShortVibrationIsOneMediumImpact) {
    auto engine = std::make_shared<kivo::SimulatedHapticEngine>();
    kivo::HapticEngine::install(engine);
    KivoSDK_Tool_SysInfo::setShortVibrator();
    EXPECT_EQ(engine->journal().lines(), (std::vector<std::string>{"prepare medium", "impact medium"}));
}

TEST(FormatFixed, WritesSixDecimalsInTheCLocale) {
    EXPECT_EQ(kivo::formatFixed(1170), "1170.000000");
    EXPECT_EQ(kivo::formatFixed(-1), "-1.000000");
    EXPECT_EQ(kivo::formatFixed(0.1234567), "0.123457");
    EXPECT_EQ(kivo::formatFixed(std::pow(2.0, 63)), "9223372036854775808.000000");
}

}  // namespace
