#pragma once

#include <string>
#include <vector>

#include "core/components/KivoSDK_ComponentBase.h"
#include "core/listeners/KivoSDK_AppDelegate_Protocol.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Protocol.h"

inline const std::string& KivoSDK_JGPush_Tag = *new std::string("KivoSDK_JGPush");

// Push (MTPush) and local notifications as "jgPush" messages. At launch the push client and the
// local notifications start; the device token goes to the push client and the icon badge is
// cleared whenever the app becomes active.
class KivoSDK_JGPush_Cp
    : public KivoSDK_ComponentBase,
      public KivoSDK_AppLifeCycle_Protocol::DidFinishLaunching,
      public KivoSDK_AppLifeCycle_Protocol::DidBecomeActive,
      public KivoSDK_AppDelegate_Protocol::DidRegisterForRemoteNotificationsWithDeviceToken {
    KIVO_DECLARE_CLASS(KivoSDK_JGPush_Cp, KivoSDK_ComponentBase)

    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override;
    bool b_InitData() override;
    bool b_initSDK() override { return true; }

    // Options: the launch notification's user information.
    void didFinishLaunching(const kivo::Notification& notification) override;
    void didBecomeActive(const kivo::Notification& notification) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(const kivo::Notification& notification) override;
};
