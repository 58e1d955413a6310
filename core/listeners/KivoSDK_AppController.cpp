#include "core/listeners/KivoSDK_AppController.h"

#include "core/listeners/KivoSDK_AppLifeCycle_Listener.h"
#include "platform/foundation/ResetForTesting.h"
#include "platform/uikit/UIApplication.h"

KivoSDK_AppController& KivoSDK_AppController::ShareInstance() {
    static KivoSDK_AppController* controller =
        kivo::withResetForTesting(kivo::ResetStage::Core, new KivoSDK_AppController());
    return *controller;
}

KivoSDK_AppController::~KivoSDK_AppController() {
    if (subscribed_) unsubscribe();
}

void KivoSDK_AppController::unsubscribe() {
    KivoSDK_AppLifeCycle_Listener::unregisterLifeCycleListener(this);
    KivoSDK_AppLifeCycle_Listener::unregisterAppDelegateListener(this);
}

void KivoSDK_AppController::resetForTesting() {
    if (subscribed_.exchange(false)) unsubscribe();
    appLifeCycle_ = 0;
}

void KivoSDK_AppController::initData() {
    if (subscribed_.exchange(true)) return;
    KivoSDK_AppLifeCycle_Listener::registerAppLifeCycleListener(this);
    KivoSDK_AppLifeCycle_Listener::registerAppDelegateListener(this);
}

void KivoSDK_AppController::didFinishLaunching(const kivo::Notification&) {
    // The screen must not dim while the game runs.
    kivo::UIApplication::sharedApplication().setIdleTimerDisabled(true);
    kivo::UIApplication::sharedApplication().setStatusBarHidden(true);
    appLifeCycle_ = 5;
}

void KivoSDK_AppController::willResignActive(const kivo::Notification&) {
    appLifeCycle_ = 0;
}

void KivoSDK_AppController::didEnterBackground(const kivo::Notification&) {
    ++appLifeCycle_;
}

void KivoSDK_AppController::willEnterForeground(const kivo::Notification&) {
    ++appLifeCycle_;
}

void KivoSDK_AppController::didBecomeActive(const kivo::Notification&) {
    // Resigned and active again without the background: a prompt to open another app was dismissed.
    if (appLifeCycle_ == 0)
        KivoSDK_AppLifeCycle_Listener::sendUserCancleOpenOtherAppNotification(std::nullopt);
}
