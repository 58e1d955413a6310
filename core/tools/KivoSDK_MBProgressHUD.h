#pragma once

#include <atomic>

// The request spinner over the app window. show and hide may be called from any thread: the
// spinner itself changes on the main thread, in call order.
class KivoSDK_MBProgressHUD {
public:
    static KivoSDK_MBProgressHUD& shareInstance();

    // Shows the spinner unless one was requested and not hidden since.
    void showReqProgress();
    void hideReqProgress();
    // True while the spinner was requested and not hidden.
    bool isShowReqProgress() const { return isShowReqProgress_; }

    void resetForTesting() { isShowReqProgress_ = false; }

private:
    KivoSDK_MBProgressHUD() = default;
    std::atomic<bool> isShowReqProgress_{false};
};
