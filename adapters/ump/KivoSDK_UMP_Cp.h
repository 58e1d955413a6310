#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "core/components/KivoSDK_ComponentBase.h"
#include "core/listeners/KivoSDK_Common_Protocol.h"

inline const std::string& KivoSDK_UMP_Tag = *new std::string("KivoSDK_UMP");

// Consent gathering: 2 s after kivo/initSDK it gathers the player's consent, and once that has
// ended and every component has been set up it starts the ads, attribution and analytics
// components with common messages. Serves ump/show and ump/isPrivacy.
class KivoSDK_UMP_Cp : public KivoSDK_ComponentBase,
                       public KivoSDK_Common_Protocol::ComponentInitFinish,
                       public std::enable_shared_from_this<KivoSDK_UMP_Cp> {
    KIVO_DECLARE_CLASS(KivoSDK_UMP_Cp, KivoSDK_ComponentBase)

    ~KivoSDK_UMP_Cp() override;

    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override;
    bool b_InitData() override;
    // Schedules one consent gathering on the main queue, 2 s later.
    bool b_initSDK() override;
    void ComponentInit_Finish(const kivo::Notification& notification) override;

    // "maxAd", "appsflyer", "firebase" and "ump" common messages, in that order.
    static void SendMsgWhenUMPHandleFinish();

    bool is_umpHandleFinish() const;
    bool is_componetInitFinish() const;

    static constexpr int kEventConsentError = 11201;

private:
    // Runs the consent task; the component may be gone by the time gathering ends.
    static void gatherConsent(std::weak_ptr<KivoSDK_UMP_Cp> component);
    void umpHandleFinished();

    // Set from the main thread and from the consent service's thread: each flag is set and the
    // other read under one lock, so exactly the second of the two sends the common messages.
    mutable std::mutex mutex_;
    bool umpHandleFinish_ = false;
    bool componetInitFinish_ = false;
};
