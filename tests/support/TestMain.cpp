#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/ResetForTesting.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "tests/support/TestEnvironment.h"

namespace kivo::test {
namespace {

constexpr double kStartUnixTime = 1767225600.0;
std::string g_root;
std::shared_ptr<ManualClock> g_clock;

std::vector<std::function<void()>>& resets() {
    static auto* r = new std::vector<std::function<void()>>();
    return *r;
}

void emptyFolder(const std::string& path) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec))
        std::filesystem::remove_all(entry, ec);
}

// Transfers a test left under way (a probe the test did not wait for, a request to a sandbox that
// is gone) complete within the test that sent them, with whatever their completions start in
// turn, so that none of it reaches the next test's singletons, notifications or main queue.
void finishOtherThreadsWork() {
    auto& client = HttpClient::shared();
    for (int round = 0; round < 10; ++round) {
        if (!client.waitUntilIdle(30.0)) {
            ADD_FAILURE() << client.transfersInFlight() << " transfers still under way 30 s after the test";
            break;
        }
        WorkQueue::httpCompletion().waitUntilIdle();
        WorkQueue::global().waitUntilIdle();
        if (client.transfersInFlight() == 0) break;
    }
}

// Between two tests of one process: work still under way on other threads ends, nothing queued
// for the main thread by one test runs inside the next, and the next starts with an empty bundle
// and home, as in a process of its own.
class BetweenTests : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        finishOtherThreadsWork();
        MainQueue::shared().discardAll();
        for (const auto& reset : resets()) reset();
        // Every singleton registered its own reset where it was made.
        runResetsForTesting();
        AppEnvironment::configure(bundleDir(), homeDir());
        // What the resets left on the main queue, such as a component's last timer.
        MainQueue::shared().discardAll();
        g_clock->setNow(kStartUnixTime);
        emptyFolder(bundleDir());
        emptyFolder(homeDir());
        // Read again from the emptied folders when next used.
        Bundle::reload();
        UserDefaults::resetStandardForTesting();
    }
};

}  // namespace

std::string bundleDir() {
    return g_root + "/Demo.app";
}
std::string homeDir() {
    return g_root + "/home";
}
ManualClock& clock() {
    return *g_clock;
}

void afterEachTest(std::function<void()> reset) {
    resets().push_back(std::move(reset));
}

std::string writeBundleFile(const std::string& relativePath, const std::string& contents) {
    std::string path = bundleDir() + "/" + relativePath;
    makeFolders(std::filesystem::path(path).parent_path().string());
    writeFileAtomically(path, contents);
    // The bundle's property lists are read once; a test that rewrites one reads it again.
    Bundle::reload();
    return path;
}

}  // namespace kivo::test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    char tmpl[] = "/tmp/palisk-test-XXXXXX";
    const char* root = mkdtemp(tmpl);
    if (!root) return 2;
    kivo::test::g_root = root;
    kivo::makeFolders(kivo::test::bundleDir());
    kivo::makeFolders(kivo::test::homeDir());
    kivo::AppEnvironment::configure(kivo::test::bundleDir(), kivo::test::homeDir());
    kivo::test::g_clock = kivo::ManualClock::install(kivo::test::kStartUnixTime);
    testing::UnitTest::GetInstance()->listeners().Append(new kivo::test::BetweenTests());
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(kivo::test::g_root, ec);
    return rc;
}
