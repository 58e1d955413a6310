/*
 * Builds the process-wide surroundings that the fuzz targets run in. The first call of
 * environment() creates the temporary folders, the silent console and the manual clock, and later
 * calls return the same object. useSampleSettings writes into the bundle configured there, so
 * environment() has to run before it.
 */
#include "fuzz/FuzzEnvironment.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/ProcessExit.h"
#include "platform/foundation/PropertyList.h"
#include "platform/unity/UnityFramework.h"

namespace kivo::fuzz {
namespace {

FuzzEnvironment* makeEnvironment() {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array, and
    // root points into it.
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
    // Keeps nothing: an input's answers only have to be produced, not read.
    UnityFrameworkSlot::set(std::make_shared<SilentUnityFramework>());
    return new FuzzEnvironment{ManualClock::install()};
}

}  // namespace

FuzzEnvironment& environment() {
    // Held by a pointer that is never deleted, so the clock outlives static destruction.
    static FuzzEnvironment* env = makeEnvironment();
    return *env;
}

void useSampleSettings() {
    const std::string bundle = AppEnvironment::bundlePath();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(KIVO_DEMO_BUNDLE_SOURCE, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".plist") continue;
        auto settings = readPropertyListFile(entry.path().string());
        if (!settings) abort();
        if (entry.path().filename() == "KivoSDKConfig.plist" && settings->is_object()) {
            for (const char* key :
                 {"KivoSDK_HttpUrl", "KivoSDK_HttpUrl_CompanyTest", "KivoSDK_HttpUrl_OutsideTest",
                  "KivoSDK_HttpTraceUrl", "KivoSDK_HttpTraceUrl_CompanyTest"})
                settings->erase(key);
        }
        writeFileAtomically(bundle + "/" + entry.path().filename().string(),
                            writeXmlPropertyList(*settings).value());
    }
    // A source folder that cannot be opened gives an empty loop and sets ec, which ends the
    // process here instead of going on without settings.
    if (ec) abort();
    // Reloaded last, once the files are in place.
    Bundle::reload();
}

void endWithoutTeardown() {
    // Exit handlers run in reverse order of registration, so this one comes before the destructors
    // of statics built earlier.
    std::atexit([] { flushAndExit(0); });
}

void drainMainQueue() {
    environment().clock->runUntilIdle();
}

}  // namespace kivo::fuzz
