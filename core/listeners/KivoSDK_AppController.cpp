#include "core/listeners/KivoSDK_AppController.h"

KivoSDK_AppController& KivoSDK_AppController::ShareInstance() {
    static KivoSDK_AppController* controller = new KivoSDK_AppController();
    return *controller;
}

void KivoSDK_AppController::initData() {
    if (subscribed_.exchange(true)) return;
}
