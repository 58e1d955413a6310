#include "core/heartbeat/KivoSDK_JumpOtherApp_Unusual_Listener.h"

#include "core/listeners/KivoSDK_AppLifeCycle_Listener.h"
#include "platform/foundation/ResetForTesting.h"

namespace {
const char* const kCameBackWithoutURL = "第三方应用异常跳转回应用";
const char* const kUserCancelled = "用户取消打开第三方应用";
}  // namespace

KivoSDK_JumpOtherApp_Unusual_Listener& KivoSDK_JumpOtherApp_Unusual_Listener::ShareInstance() {
    static auto* listener = [] {
        auto* made = new KivoSDK_JumpOtherApp_Unusual_Listener();
        kivo::addResetForTesting(kivo::ResetStage::Core, [made] { made->stopUnusualListener(); });
        return made;
    }();
    return *listener;
}

KivoSDK_JumpOtherApp_Unusual_Listener::~KivoSDK_JumpOtherApp_Unusual_Listener() {
    KivoSDK_AppLifeCycle_Listener::unregisterLifeCycleListener(this);
    KivoSDK_AppLifeCycle_Listener::unregisterAppDelegateListener(this);
}

void KivoSDK_JumpOtherApp_Unusual_Listener::disarmLocked() {
    {
        std::lock_guard lock(mutex_);
        block_ = nullptr;
        appLifeCycle_ = 5;
        appCallBacktype_ = 0;
    }
    KivoSDK_AppLifeCycle_Listener::unregisterLifeCycleListener(this);
    KivoSDK_AppLifeCycle_Listener::unregisterAppDelegateListener(this);
}

void KivoSDK_JumpOtherApp_Unusual_Listener::startUnusualListenerWithUnusualBlock(UnusualBlock block) {
    std::lock_guard arm(armMutex_);
    disarmLocked();
    {
        std::lock_guard lock(mutex_);
        block_ = std::move(block);
    }
    KivoSDK_AppLifeCycle_Listener::registerAppLifeCycleListener(this);
    KivoSDK_AppLifeCycle_Listener::registerAppDelegateListener(this);
}

void KivoSDK_JumpOtherApp_Unusual_Listener::stopUnusualListener() {
    std::lock_guard arm(armMutex_);
    disarmLocked();
}

void KivoSDK_JumpOtherApp_Unusual_Listener::willResignActive(const kivo::Notification&) {
    std::lock_guard lock(mutex_);
    appLifeCycle_ = 0;
}

void KivoSDK_JumpOtherApp_Unusual_Listener::didEnterBackground(const kivo::Notification&) {
    std::lock_guard lock(mutex_);
    ++appLifeCycle_;
}

void KivoSDK_JumpOtherApp_Unusual_Listener::willEnterForeground(const kivo::Notification&) {
    std::lock_guard lock(mutex_);
    ++appLifeCycle_;
    appCallBacktype_ = 1;
}

void KivoSDK_JumpOtherApp_Unusual_Listener::onOpenURL(const kivo::Notification&) {
    // The platform delivers the URL between the foreground step and the activation.
    std::lock_guard lock(mutex_);
    appCallBacktype_ = 0;
}

void KivoSDK_JumpOtherApp_Unusual_Listener::didBecomeActive(const kivo::Notification&) {
    // Each check reads the state afresh: the first outcome's callback may already disarm the watch.
    auto outcomeBlock = [this](bool (*due)(int32_t lifeCycle, int32_t callBacktype)) -> UnusualBlock {
        std::lock_guard lock(mutex_);
        return due(appLifeCycle_, appCallBacktype_) ? block_ : nullptr;
    };
    if (auto block = outcomeBlock([](int32_t, int32_t type) { return type == 1; }))
        block(1, kCameBackWithoutURL);
    if (auto block = outcomeBlock([](int32_t cycle, int32_t) { return cycle == 0; }))
        block(0, kUserCancelled);
    stopUnusualListener();
}

int32_t KivoSDK_JumpOtherApp_Unusual_Listener::o_appLifeCycle() const {
    std::lock_guard lock(mutex_);
    return appLifeCycle_;
}

int32_t KivoSDK_JumpOtherApp_Unusual_Listener::o_appCallBacktype() const {
    std::lock_guard lock(mutex_);
    return appCallBacktype_;
}
