#pragma once

#include <string>
#include <vector>

#include "core/components/KivoSDK_ComponentBase.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Protocol.h"

inline const std::string& KivoSDK_ApplePay_Tag = *new std::string("KivoSDK_ApplePay");

// StoreKit purchases as "apple" messages. At launch the purchase processor becomes the payment
// queue's observer and the recovery of unverified orders starts.
class KivoSDK_ApplePay_Cp : public KivoSDK_ComponentBase,
                            public KivoSDK_AppLifeCycle_Protocol::DidFinishLaunching,
                            public KivoSDK_AppLifeCycle_Protocol::DidEnterBackground,
                            public KivoSDK_AppLifeCycle_Protocol::WillTerminate {
    KIVO_DECLARE_CLASS(KivoSDK_ApplePay_Cp, KivoSDK_ComponentBase)

    bool b_InitData() override;
    // Registers the component's handlers, in the order of its list.
    void regSubDealer();
    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override;
    void didFinishLaunching(const kivo::Notification& notification) override;
    // Archives a full disk kept from being written are tried again before the app is suspended or
    // ends.
    void didEnterBackground(const kivo::Notification& notification) override;
    void willTerminate(const kivo::Notification& notification) override;
};
