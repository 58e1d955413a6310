/*
 * Gathers consent after a delay and starts the dependent components once two events have both
 * happened: gathering has ended and component setup has finished. Either may come first, so each
 * handler sets its own flag, reads the other's and sends the common messages if both are set. The
 * component also registers the dealers that answer the ump messages.
 */
#include "adapters/ump/KivoSDK_UMP_Cp.h"

#include "adapters/ump/GoogleMobileAdsConsentManager.h"
#include "adapters/ump/KivoSDK_UMP_Msgs.h"
#include "core/KivoSDK.h"
#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_Res_Cp.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Listener.h"
#include "core/listeners/KivoSDK_Common_Listener.h"
#include "core/tools/KivoSDK_Tool_GCD.h"
#include "core/tools/KivoSDK_ViewTool.h"

KIVO_REGISTER_CLASS(KivoSDK_UMP_Cp)

KivoSDK_UMP_Cp::~KivoSDK_UMP_Cp() {
    KivoSDK_Common_Listener::unregisterCommonListener(this);
}

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_UMP_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 1, 3, 0, KivoSDK_UMP_Tag);
}

bool KivoSDK_UMP_Cp::b_adapterDependenceLibVersion() {
    return comAdapterDependenceLibVersion(
        {{KivoSDK_Common_Tag, "0.1.19.0"}, {KivoSDK_Resource_Tag, "0.6.18.0"}}, KivoSDK_UMP_Tag);
}

bool KivoSDK_UMP_Cp::b_InitData() {
    KivoSDK_AppLifeCycle_Listener::registerAppLifeCycleListener(this);
    KivoSDK_AppLifeCycle_Listener::registerAppDelegateListener(this);
    KivoSDK_Common_Listener::registerCommonListener(this);
    registerDealers<KivoSDK_UMP_Msg_ump_show, KivoSDK_UMP_Msg_ump_isPrivacy>();
    return KivoSDK_ComponentBase::b_InitData();
}

bool KivoSDK_UMP_Cp::b_initSDK() {
    // A weak reference, so the waiting task does not keep the component alive. It locks only when
    // a shared_ptr owns the component; otherwise the end of gathering would never reach
    // umpHandleFinished.
    std::weak_ptr<KivoSDK_UMP_Cp> component = weak_from_this();
    KivoSDK_Tool_GCD::addDelayTask(2.0f, [component] { gatherConsent(component); });
    return true;
}

void KivoSDK_UMP_Cp::gatherConsent(std::weak_ptr<KivoSDK_UMP_Cp> component) {
    auto& manager = GoogleMobileAdsConsentManager::sharedInstance();
    manager.gatherConsentFromConsentPresentationViewController(
        KivoSDK_ViewTool::getPresentedViewController(),
        [component](const std::optional<kivo::UMPError>& error) {
            // Runs on failure too, so a consent error does not hold back the other components. If
            // the component is gone, its flag is skipped but the engine still gets its message.
            if (auto self = component.lock()) self->umpHandleFinished();
            KivoSDK::ShareInstance().sendMsgToEngine(std::string("ump"), std::string("complete"),
                                                     std::string(""));
            if (error) {
                // Held as an int so the event text shows 0 or 1, as in
                // "isPrivacy-->1,error-->...".
                const int isPrivacy =
                    GoogleMobileAdsConsentManager::sharedInstance().isPrivacyOptionsRequired();
                KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(
                    kEventConsentError,
                    "isPrivacy-->" + std::to_string(isPrivacy) + ",error-->" + error->description());
            }
        });
}

// If gathering ends first, this sets its flag, reads false for the other and sends nothing;
// ComponentInit_Finish later reads true and sends.
void KivoSDK_UMP_Cp::umpHandleFinished() {
    bool send;
    {
        std::lock_guard lock(mutex_);
        umpHandleFinish_ = true;
        send = componetInitFinish_;
    }
    // Sent after the lock is released: a listener that calls is_umpHandleFinish in response would
    // otherwise block on mutex_.
    if (send) SendMsgWhenUMPHandleFinish();
}

void KivoSDK_UMP_Cp::ComponentInit_Finish(const kivo::Notification&) {
    bool send;
    {
        std::lock_guard lock(mutex_);
        componetInitFinish_ = true;
        send = umpHandleFinish_;
    }
    if (send) SendMsgWhenUMPHandleFinish();
}

// Checks no flags and remembers nothing, so each call sends the whole series again. The "ump"
// message goes last, after the three init messages have been sent.
void KivoSDK_UMP_Cp::SendMsgWhenUMPHandleFinish() {
    for (const char* mainOrder : {"maxAd", "appsflyer", "firebase"})
        KivoSDK_Common_Listener::sendCommon_Protocol_Msg(std::string(mainOrder), std::string("init"),
                                                         std::string(""));
    KivoSDK_Common_Listener::sendCommon_Protocol_Msg(std::string("ump"), std::string("complete"),
                                                     std::string(""));
}

bool KivoSDK_UMP_Cp::is_umpHandleFinish() const {
    std::lock_guard lock(mutex_);
    return umpHandleFinish_;
}

bool KivoSDK_UMP_Cp::is_componetInitFinish() const {
    std::lock_guard lock(mutex_);
    return componetInitFinish_;
}
