#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/DesktopRuntime.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/UserDefaults.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: palisk [--bundle DIR] [--home DIR] [--manual-clock]\n"
                 "  --manual-clock  time stands still until the engine advances it (console engine:\n"
                 "                  :advance SECONDS); for tests\n");
}

// A bundle palisk can run: a folder holding the engine.
bool checkBundle(const std::string& bundle, std::string* problem) {
    struct stat st {};
    if (::stat(bundle.c_str(), &st) != 0) {
        *problem = "no bundle at " + bundle + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *problem = "the bundle " + bundle + " is not a folder";
        return false;
    }
    const std::string engine = bundle + "/Frameworks/UnityFramework.framework/UnityFramework";
    if (::stat(engine.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *problem = "no engine in the bundle " + bundle + ": " + engine + " is missing";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    struct {
        std::string bundlePath;  // empty: the folder holding the executable
        std::string homePath;    // empty: a folder per bundle identifier under the user's data folder
        bool manualClock = false;
    } options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--bundle" || arg == "--home") && i + 1 < argc) {
            (arg == "--bundle" ? options.bundlePath : options.homePath) = argv[++i];
        } else if (arg == "--manual-clock") {
            options.manualClock = true;
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            usage();
            return 2;
        }
    }
    // Before anything reads the time or queues a delayed task.
    if (options.manualClock) kivo::useManualClock();
    std::string bundle =
        options.bundlePath.empty() ? kivo::AppEnvironment::executableFolder() : options.bundlePath;
    kivo::AppEnvironment::configure(bundle, options.homePath);
    if (options.homePath.empty()) {
        kivo::AppEnvironment::configure(bundle, kivo::AppEnvironment::defaultHomeFor(
                                                    kivo::Bundle::bundleIdentifier().value_or("palisk")));
    }

    std::string problem;
    if (!checkBundle(bundle, &problem) || !kivo::lockHome(kivo::AppEnvironment::homePath(), &problem)) {
        std::fprintf(stderr, "palisk: %s\n", problem.c_str());
        return 1;
    }

    auto& defaults = kivo::UserDefaults::standardUserDefaults();
    defaults.setInteger(argc, "argc");
    defaults.synchronize();
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(argv));
    defaults.setString(address, "argv");
    defaults.synchronize();

    int code = kivo::runApplication(argc, argv, "KivoSDK_Unity_AppController");
    kivo::exitApplication(code);
}
