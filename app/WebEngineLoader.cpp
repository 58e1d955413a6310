#include "app/WebEngineLoader.h"

#include <dlfcn.h>
#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/Console.h"
#include "platform/webkitgtk/WebKitGtk.h"

namespace kivo {
namespace {

constexpr const char* kModuleName = "libpalisk-webkitgtk.so";
// A page's burst of messages leaves malloc holding many freed blocks among live ones; they go back
// to the system this often.
constexpr double kReleaseMemoryInterval = 10.0;

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// Main thread only. Nothing: not tried yet.
std::shared_ptr<WebEngineFactories>& engines() {
    static auto* loaded = new std::shared_ptr<WebEngineFactories>();
    return *loaded;
}

const WebEngineFactories& loadEngines() {
    auto& loaded = engines();
    if (loaded) return *loaded;
    loaded = std::make_shared<WebEngineFactories>();
    if (!hasDisplay()) {
        Console::log(
            "palisk: no display (DISPLAY and WAYLAND_DISPLAY unset): web pages use the simulated web view");
        return *loaded;
    }
    const std::string path = AppEnvironment::executableFolder() + "/" + kModuleName;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto start =
        module ? reinterpret_cast<bool (*)(WebEngineFactories*)>(dlsym(module, "palisk_webkitgtk_start"))
               : nullptr;
    if (!start) {
        const char* error = dlerror();
        Console::log("palisk: web engine not loaded (" + std::string(error ? error : path) +
                     "): web pages use the simulated web view");
        return *loaded;
    }
    // The module stays loaded: its loop and views live as long as the process.
    WebEngineFactories factories;
    if (start(&factories)) {
        *loaded = std::move(factories);
        static auto* release = new std::shared_ptr<RepeatingTimer>(
            MainQueue::shared().scheduleRepeating(kReleaseMemoryInterval, [] { malloc_trim(0); }));
        (void)release;
    } else {
        Console::log("palisk: web engine did not start: web pages use the simulated web view");
    }
    return *loaded;
}

}  // namespace

void installWebEngineLoader() {
    WKWebView::setEngineFactory([](const WKWebViewPtr& view) -> std::unique_ptr<WKWebViewEngine> {
        const auto& factories = loadEngines();
        return factories.page ? factories.page(view) : nullptr;
    });
    SFSafariViewController::setEngineFactory([](const std::shared_ptr<SFSafariViewController>& controller)
                                                 -> std::unique_ptr<SFSafariViewControllerEngine> {
        const auto& factories = loadEngines();
        return factories.browser ? factories.browser(controller) : nullptr;
    });
}

}  // namespace kivo
