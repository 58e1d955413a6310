#pragma once

#include <atomic>

#include "core/tools/Object.h"

// The SDK's own lifecycle bookkeeping.
class KivoSDK_AppController : public virtual kivo::Object {
public:
    static KivoSDK_AppController& ShareInstance();

    // Subscribes the controller to the lifecycle; a second call subscribes nothing more.
    void initData();

private:
    std::atomic<bool> subscribed_{false};
};
