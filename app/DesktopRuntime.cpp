#include "app/DesktopRuntime.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "app/BrowserDriver.h"
#include "app/KivoSDK_UnityFramework.h"
#include "app/KivoSDK_Unity_AppController.h"
#include "app/WebEngineLoader.h"
#include "core/bridge/KivoSDK_Unity_IOSPlugin.h"
#include "core/tools/ClassRegistry.h"
#include "engine/UnityFrameworkABI.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/Keychain.h"
#include "platform/uikit/LifecycleDriver.h"

namespace kivo {
namespace {

struct Runtime {
    std::unique_ptr<LifecycleDriver> driver;
    std::shared_ptr<ManualClock> manualClock;    // set before any other thread starts
    bool terminated = false;                     // main thread only
    std::atomic<bool> shutdownRequested{false};  // a termination signal arrived
    std::atomic<int> exitCode{0};
};

Runtime& runtime() {
    static Runtime* r = new Runtime();
    return *r;
}

// What a failed write (a full disk) kept in memory is written while the app can still be killed
// without warning.
void writeWaitingState() {
    UserDefaults::standardUserDefaults().synchronize();
    if (auto* keychain = dynamic_cast<FileKeychain*>(&Keychain::shared())) keychain->writeWaiting();
}

// Resignation, background and termination, as far as the application has not been through them.
void endApplication(int code) {
    Runtime& r = runtime();
    if (r.terminated) return;
    r.terminated = true;
    r.exitCode = code;
    if (r.driver) {
        auto& app = UIApplication::sharedApplication();
        if (app.applicationState() == UIApplicationState::Active) r.driver->resignActive();
        if (app.applicationState() != UIApplicationState::Background) r.driver->enterBackground();
        r.driver->terminate();
        writeWaitingState();
    }
    MainQueue::shared().stop();
}

void appEvent(const std::string& event) {
    Runtime& r = runtime();
    if (!r.driver || r.terminated) return;
    if (event == "resign") {
        r.driver->resignActive();
    } else if (event == "background") {
        r.driver->enterBackground();
        writeWaitingState();
    } else if (event == "foreground") {
        r.driver->enterForeground();
    } else if (event == "active") {
        r.driver->becomeActive();
    } else if (event == "terminate") {
        endApplication(0);
    } else if (event == "closebrowser") {
        // The player taps the close button of the browser view on top, if one is shown.
        if (!tapBrowserCloseButton()) Console::log("palisk: no browser view to close");
    } else {
        Console::log("palisk: unknown application event " + event);
    }
}

int hostCallClassMethod(void*, const char* className, const char* selector, const char* text) {
    TextClassMethod method = findClassMethod(className, selector);
    if (!method) return 0;
    method(text ? OptText(text) : OptText());
    return 1;
}

void hostRunOnMain(void*, void (*fn)(void*), void* arg) {
    if (fn) MainQueue::shared().async([fn, arg] { fn(arg); });
}

void hostAppEvent(void*, const char* event) {
    std::string e = event ? event : "";
    MainQueue::shared().async([e] { appEvent(e); });
}

void hostOpenUrl(void*, const char* url) {
    std::string u = url ? url : "";
    MainQueue::shared().async([u] {
        if (runtime().driver && !runtime().terminated) runtime().driver->openURL(u);
    });
}

void hostQuit(void*, int code) {
    MainQueue::shared().async([code] { endApplication(code); });
}

void hostLog(void*, const char* line) {
    Console::log(line ? line : "");
}

int hostAdvanceClock(void*, double seconds) {
    const auto& clock = runtime().manualClock;
    if (!clock) return 0;
    // Advancing runs main-queue tasks on the calling thread; a bad amount would never end.
    if (!MainQueue::isMainThread() || !std::isfinite(seconds) || seconds < 0) return -1;
    // A termination signal ends the advance early; the orderly end is queued behind it.
    clock->advance(seconds, [] { return runtime().shutdownRequested.load(); });
    return 1;
}

const PaliskHostServices kHostServices = {PALISK_ENGINE_ABI_VERSION,
                                          nullptr,
                                          hostCallClassMethod,
                                          hostRunOnMain,
                                          hostAppEvent,
                                          hostOpenUrl,
                                          hostQuit,
                                          hostLog,
                                          hostAdvanceClock};

// Termination signals are taken by one thread and turned into an orderly end on the main thread.
void watchSignals(sigset_t set) {
    std::thread([set] {
        int sig = 0;
        while (sigwait(&set, &sig) == 0) {
            runtime().shutdownRequested = true;
            MainQueue::shared().async([] { endApplication(0); });
        }
    }).detach();
}

}  // namespace

void useManualClock() {
    if (!runtime().manualClock) runtime().manualClock = ManualClock::install(SystemClock().now());
}

bool lockHome(const std::string& home, std::string* problem) {
    struct stat st {};
    if (::stat(home.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        *problem = "the home " + home + " is not a folder";
        return false;
    }
    const std::string library = home + "/Library";
    if (!makeFolders(library, 0700)) {
        *problem = "cannot make the home " + home + ": " + std::strerror(errno);
        return false;
    }
    const std::string path = library + "/palisk.lock";
    // Never through a link planted there: the pid written below would overwrite its target.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        *problem =
            "cannot lock the home " + home + ": " + path +
            (error == ELOOP ? std::string(" is a symbolic link") : ": " + std::string(std::strerror(error)));
        return false;
    }
    ::fchmod(fd, 0600);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        char buf[32] = {};
        const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
        ::close(fd);
        std::string pid = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
        pid.erase(pid.find_last_not_of(" \n") + 1);
        *problem = error == EWOULDBLOCK ? "the home " + home + " is in use by another palisk (pid " +
                                              (pid.empty() ? "?" : pid) + ")"
                                        : "cannot lock the home " + home + ": " + std::strerror(error);
        return false;
    }
    // Only the holder's pid, for the message of the next one; the lock itself is what counts.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        Console::log("palisk: could not note the pid in " + path + ": " + std::strerror(errno));
    }
    // Left open: the lock ends with the process.
    return true;
}

void exitApplication(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

int runApplication(int argc, char** argv, const std::string& delegateClassName) {
    // Blocked before any thread starts, so that only the watcher receives them.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    watchSignals(set);

    MainQueue::setMainThread(std::this_thread::get_id());
    auto delegate = ClassRegistry::shared().createAs<UIApplicationDelegate>(delegateClassName);
    if (!delegate) {
        Console::log("palisk: no application delegate class " + delegateClassName);
        return 1;
    }
    KivoSDK_Unity_AppController::setProcessArguments(argc, argv);
    KivoSDK_UnityFramework::setHostServices(&kHostServices);
    installWebEngineLoader();
    runtime().driver = std::make_unique<LifecycleDriver>(delegate);

    MainQueue::shared().async([] {
        runtime().driver->launch();
        runtime().driver->becomeActive();
    });
    MainQueue::shared().run();
    return runtime().exitCode;
}

}  // namespace kivo
