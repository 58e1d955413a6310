#pragma once

// Reads the store's record of the app's own purchase and reports its pre-order date as an SDK
// event. Keeps nothing.
class KivoSDK_AppTransaction {
public:
    // Waits on the store: run it off the main thread.
    void reportPreOrderDate();

    static constexpr int kEventVerifiedPreOrder = 10322;
    static constexpr int kEventUnverifiedPreOrder = 10323;
    static constexpr int kEventFetchFailed = 10324;
};
