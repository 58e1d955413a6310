#include "fuzz/FuzzEnvironment.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/ProcessExit.h"
#include "platform/unity/UnityFramework.h"

namespace kivo::fuzz {
namespace {

// Keeps nothing: an input's answers only have to be produced, not read.
class DroppingEngine : public UnityFramework {
public:
    UnityAppController* appController() override { return nullptr; }
    void setExecuteHeader(const void*) override {}
    void setDataBundleId(const std::string&) override {}
    void registerFrameworkListener(UnityFrameworkListener*) override {}
    void runEmbedded(int, char**, const std::string*) override {}
    void showUnityWindow() override {}
    void pause(bool) override {}
    void sendMessageToGOWithName(const std::string&, const std::string&, const std::string&) override {}
};

FuzzEnvironment* makeEnvironment() {
    char tmpl[] = "/tmp/palisk-fuzz-XXXXXX";
    const char* root = mkdtemp(tmpl);
    if (!root) abort();
    const std::string bundle = std::string(root) + "/Demo.app";
    const std::string home = std::string(root) + "/home";
    makeFolders(bundle);
    makeFolders(home);
    AppEnvironment::configure(bundle, home);
    // One line per call to the console would make each run a thousand times slower.
    Console::setSink([](std::string_view) {});
    UnityFrameworkSlot::set(std::make_shared<DroppingEngine>());
    return new FuzzEnvironment{ManualClock::install()};
}

}  // namespace

FuzzEnvironment& environment() {
    static FuzzEnvironment* env = makeEnvironment();
    return *env;
}

void endWithoutTeardown() {
    std::atexit([] { flushAndExit(0); });
}

void drainMainQueue() {
    environment().clock->runUntilIdle();
}

}  // namespace kivo::fuzz
