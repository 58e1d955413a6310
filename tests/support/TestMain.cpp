#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "tests/support/TestEnvironment.h"

namespace kivo::test {
namespace {

std::string g_root;
std::shared_ptr<ManualClock> g_clock;

}  // namespace

std::string bundleDir() { return g_root + "/Demo.app"; }
std::string homeDir() { return g_root + "/home"; }
ManualClock& clock() { return *g_clock; }

std::string writeBundleFile(const std::string& relativePath, const std::string& contents) {
    std::string path = bundleDir() + "/" + relativePath;
    makeFolders(std::filesystem::path(path).parent_path().string());
    writeFileAtomically(path, contents);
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
    kivo::test::g_clock = kivo::ManualClock::install();
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(kivo::test::g_root, ec);
    return rc;
}
