/*
 * Acts as the application delegate: starts the engine and the SDK at launch, then passes platform
 * events on. Opened URLs, user activities and push tokens go to KivoSDK_AppLifeCycle_Handle, while
 * the lifecycle steps go to the engine's own controller, if there is one. The process arguments
 * must be stored before launch, because launching hands them to the engine.
 */
#include "app/KivoSDK_Unity_AppController.h"

#include "app/KivoSDK_UnityFramework.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Handle.h"
#include "platform/foundation/Console.h"

// Lets runApplication create this delegate from its class name.
KIVO_REGISTER_CLASS(KivoSDK_Unity_AppController)

namespace {

int g_argc = 0;
char** g_argv = nullptr;

// Looked up afresh for every event, because the controller may appear only after the engine has
// started. Null means no engine or no controller, and the callers then drop the event.
kivo::UnityAppController* engineController() {
    auto ufw = KivoSDK_UnityFramework::ShareInstance().ufw();
    return ufw ? ufw->appController() : nullptr;
}

}  // namespace

void KivoSDK_Unity_AppController::setProcessArguments(int argc, char** argv) {
    // Only the pointer is kept, so the argument vector must outlive the launch.
    g_argc = argc;
    g_argv = argv;
}

bool KivoSDK_Unity_AppController::application_didFinishLaunchingWithOptions(
    kivo::UIApplication&, const kivo::UIApplicationLaunchOptions&) {
    // Must come before the window list is read: running the engine adds its window there, and that
    // list supplies the delegate window below.
    KivoSDK_UnityFramework::ShareInstance().initUnity(g_argc, g_argv);
    auto windows = kivo::ApplicationWindows::shared().windows();
    // An empty list, as when the engine did not load and nothing else added a window, gives a null
    // delegate window.
    window_ = windows.empty() ? nullptr : windows.front();
    kivo::ApplicationWindows::shared().setDelegateWindow(window_);
    KivoSDK_UnityFramework::ShareInstance().showUnityView();
    kivo::Console::log("KivoSDK didFinishLaunchingWithOptions");
    // Reached even if the engine failed to load, since initUnity returns no result.
    KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
    return true;
}

bool KivoSDK_Unity_AppController::application_openURL_options(
    kivo::UIApplication& application, const std::string& url,
    const kivo::UIApplicationOpenURLOptions& options) {
    // The handler's outcome is not consulted; the platform is told the URL was handled in every
    // case.
    KivoSDK_AppLifeCycle_Handle::application_openURL_options(&application, url, options);
    return true;
}

bool KivoSDK_Unity_AppController::application_continueUserActivity_restorationHandler(
    kivo::UIApplication& application, const kivo::NSUserActivity& activity,
    const kivo::UserActivityRestorationHandler& restorationHandler) {
    KivoSDK_AppLifeCycle_Handle::application_continueUserActivity_restorationHandler(&application, activity,
                                                                                     restorationHandler);
    return true;
}

void KivoSDK_Unity_AppController::application_didRegisterForRemoteNotificationsWithDeviceToken(
    kivo::UIApplication& application, const kivo::NSData& token) {
    KivoSDK_AppLifeCycle_Handle::application_didRegisterForRemoteNotificationsWithDeviceToken(&application,
                                                                                              token);
}

unsigned KivoSDK_Unity_AppController::application_supportedInterfaceOrientationsForWindow(
    kivo::UIApplication&, kivo::UIWindow*) {
    return kivo::UIInterfaceOrientationMaskAll;
}

void KivoSDK_Unity_AppController::applicationWillResignActive(kivo::UIApplication&) {
    if (auto* c = engineController()) c->applicationWillResignActive();
}

void KivoSDK_Unity_AppController::applicationDidEnterBackground(kivo::UIApplication&) {
    if (auto* c = engineController()) c->applicationDidEnterBackground();
}

void KivoSDK_Unity_AppController::applicationWillEnterForeground(kivo::UIApplication&) {
    if (auto* c = engineController()) c->applicationWillEnterForeground();
}

void KivoSDK_Unity_AppController::applicationDidBecomeActive(kivo::UIApplication&) {
    if (auto* c = engineController()) c->applicationDidBecomeActive();
}

void KivoSDK_Unity_AppController::applicationWillTerminate(kivo::UIApplication&) {
    if (auto* c = engineController()) c->applicationWillTerminate();
}
