/*
 * Loads the engine library from the app bundle, checks its ABI version and wraps its C function
 * table in C++ classes. Initialisation passes the host services to the library's entry point,
 * keeps the resulting instance, publishes it in UnityFrameworkSlot, and then configures and runs
 * it. From then on, calls on the wrapper go through the table with the instance as first argument,
 * and engine callbacks come back through a listener table.
 */
#include "app/KivoSDK_UnityFramework.h"

#include <dlfcn.h>

#include "engine/UnityFrameworkABI.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/ViewHierarchy.h"

namespace {

// Stays null until setHostServices is called; without it initUnity never calls the library's entry
// point and reports the engine as not loaded.
const PaliskHostServices* g_host = nullptr;

// Passes each lifecycle step to the engine as a selector name, so the strings must match what the
// engine looks up.
class LoadedAppController : public kivo::UnityAppController {
public:
    LoadedAppController(const PaliskEngineFunctions* fns, PaliskEngineInstance* instance)
        : fns_(fns), instance_(instance) {}
    void applicationWillResignActive() override { call("applicationWillResignActive"); }
    void applicationDidEnterBackground() override { call("applicationDidEnterBackground"); }
    void applicationWillEnterForeground() override { call("applicationWillEnterForeground"); }
    void applicationDidBecomeActive() override { call("applicationDidBecomeActive"); }
    void applicationWillTerminate() override { call("applicationWillTerminate"); }

private:
    void call(const char* selector) { fns_->app_controller_call(instance_, selector); }
    const PaliskEngineFunctions* fns_;
    PaliskEngineInstance* instance_;
};

// The engine instance behind the C table of the loaded library.
class LoadedUnityFramework : public kivo::UnityFramework {
public:
    LoadedUnityFramework(const PaliskEngineFunctions* fns, PaliskEngineInstance* instance)
        : fns_(fns), instance_(instance), controller_(fns, instance) {}

    // Null until the engine reports a controller. unityIsInitialized depends on this, so a loaded
    // library alone does not count as initialised.
    kivo::UnityAppController* appController() override {
        return fns_->has_app_controller(instance_) ? &controller_ : nullptr;
    }
    void setExecuteHeader(const void* header) override { fns_->set_execute_header(instance_, header); }
    void setDataBundleId(const std::string& id) override { fns_->set_data_bundle_id(instance_, id.c_str()); }
    void registerFrameworkListener(kivo::UnityFrameworkListener* listener) override {
        // Stored before the table is registered, because both callbacks dereference listener_
        // without a check. The engine gets this object as context and the address of a member
        // table, so the wrapper must neither move nor be destroyed while the engine may call back.
        listener_ = listener;
        listenerTable_ = PaliskEngineListener{
            this, [](void* ctx) { static_cast<LoadedUnityFramework*>(ctx)->listener_->unityDidUnload(); },
            [](void* ctx) { static_cast<LoadedUnityFramework*>(ctx)->listener_->unityDidQuit(); }};
        fns_->register_listener(instance_, &listenerTable_);
    }
    void runEmbedded(int argc, char** argv, const std::string* launchOptions) override {
        // Absent launch options reach the engine as a null pointer, which keeps them distinct from
        // an empty text.
        fns_->run_embedded(instance_, argc, argv, launchOptions ? launchOptions->c_str() : nullptr);
        // The engine's window, as the host's window list sees it.
        if (!window_) {
            // Made once and kept in window_, so running the engine again does not add a second
            // window to the host's list.
            window_ = kivo::UIWindow::makeForMainScreen();
            window_->setRootViewController(kivo::UIViewController::make());
            kivo::ApplicationWindows::shared().addWindow(window_);
        }
    }
    void showUnityWindow() override { fns_->show_window(instance_); }
    void pause(bool paused) override { fns_->pause(instance_, paused ? 1 : 0); }
    void sendMessageToGOWithName(const std::string& object, const std::string& method,
                                 const std::string& message) override {
        fns_->send_message(instance_, object.c_str(), method.c_str(), message.c_str());
    }

private:
    const PaliskEngineFunctions* fns_;
    PaliskEngineInstance* instance_;
    LoadedAppController controller_;
    kivo::UnityFrameworkListener* listener_ = nullptr;
    PaliskEngineListener listenerTable_{};
    std::shared_ptr<kivo::UIWindow> window_;
};

// The executable's image header, as the engine is handed it.
extern "C" char __executable_start;

}  // namespace

KivoSDK_UnityFramework& KivoSDK_UnityFramework::ShareInstance() {
    // Allocated and never deleted, so the instance remains valid during static destruction at
    // exit.
    static KivoSDK_UnityFramework* loader = new KivoSDK_UnityFramework();
    return *loader;
}

void KivoSDK_UnityFramework::setHostServices(const PaliskHostServices* services) {
    g_host = services;
}

bool KivoSDK_UnityFramework::unityIsInitialized() const {
    return ufw_ && ufw_->appController() != nullptr;
}

std::shared_ptr<kivo::UnityFramework> KivoSDK_UnityFramework::ufw() const {
    return ufw_;
}

void KivoSDK_UnityFramework::showUnityView() {
    if (ufw_) ufw_->showUnityWindow();
}

void KivoSDK_UnityFramework::initUnity(int argc, char** argv) {
    if (unityIsInitialized()) return;
    // A later call that finds the library loaded but no controller yet skips loading and only
    // repeats the setup and run below.
    if (!ufw_) {
        const std::string path =
            kivo::AppEnvironment::bundlePath() + "/Frameworks/UnityFramework.framework/UnityFramework";
        // Never closed: the engine lives until the process ends.
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto entry =
            library ? reinterpret_cast<PaliskEngineEntry>(dlsym(library, PALISK_ENGINE_ENTRY)) : nullptr;
        // Each step runs only if the one before it succeeded: no library means no entry, and no
        // entry or no host services means no function table.
        const PaliskEngineFunctions* fns = entry && g_host ? entry(g_host) : nullptr;
        // The version is compared before any function of the table is called, since a table of
        // another version may be laid out differently.
        PaliskEngineInstance* instance =
            fns && fns->abi_version == PALISK_ENGINE_ABI_VERSION ? fns->instance() : nullptr;
        // Returning here leaves ufw_ empty, so showUnityView does nothing and unityIsInitialized
        // stays false.
        if (!instance) {
            kivo::Console::log("UnityFramework not loaded from " + path +
                               ": messages to the engine are dropped");
            return;
        }
        ufw_ = std::make_shared<LoadedUnityFramework>(fns, instance);
        kivo::UnityFrameworkSlot::set(ufw_);
    }
    if (!ufw_->appController()) ufw_->setExecuteHeader(&__executable_start);
    ufw_->setDataBundleId(kDataBundleId);
    ufw_->registerFrameworkListener(this);
    // "argv" stays in the user defaults as an address text, but the engine gets the vector main
    // holds: a stored address could be stale or edited.
    auto launchOptions = kivo::UserDefaults::standardUserDefaults().stringForKey("launchOptions");
    // The pointer refers to a local optional and is valid only during this call.
    ufw_->runEmbedded(argc, argv, launchOptions ? &*launchOptions : nullptr);
}
