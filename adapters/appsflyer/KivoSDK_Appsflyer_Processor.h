#pragma once

#include <atomic>
#include <memory>

#include "core/components/KivoSDK_Component_ProcessorBase.h"
#include "core/listeners/KivoSDK_AppDelegate_Protocol.h"
#include "platform/appsflyer/AppsFlyerLib.h"

// Starts the AppsFlyer client, reports its events, forwards opened URLs and universal links to
// it, and passes its conversion data and resolved deep links to the engine as kivo/deepLink. The
// client's callbacks are forwarded on the thread they arrive on.
class KivoSDK_Appsflyer_Processor : public KivoSDK_Component_ProcessorBase,
                                    public KivoSDK_AppDelegate_Protocol::OnOpenURL,
                                    public KivoSDK_AppDelegate_Protocol::ContinueUserActivity,
                                    public kivo::AppsFlyerLibDelegate,
                                    public kivo::AppsFlyerDeepLinkDelegate,
                                    public std::enable_shared_from_this<KivoSDK_Appsflyer_Processor> {
public:
    static constexpr int kCodeNoConfig = 60301;
    static constexpr int kCodeStartFailed = 60302;
    static constexpr int kCodePurchaseFailed = 60303;
    static constexpr int kCodeCustomFailed = 60304;
    static constexpr double kTrackingWaitSeconds = 60.0;

    static KivoSDK_Appsflyer_Processor& ShareInstance();
    ~KivoSDK_Appsflyer_Processor() override;
    // Subscribes the instance to opened URLs and universal links, once.
    void initData();
    // Unsubscribed and not started, as in a new process, for tests that share one process.
    static void resetForTesting();

    // Has the client wait for the tracking answer, then asks the player for it.
    static void ATTSupport();
    // "appsflyer已初始化" once a start has completed; 60301 without "Dev_Key" or "App_Id"; else
    // starts the client: "appsflyer初始化成功" or 60302 when it completes.
    static void initThirdSDK(const SucBlock& sucBlock, const FailBlock& failBlock);
    // "af_purchase" with revenue, currency and the rest of the event as "af_content"; 60303.
    static void eventReport_purchaseEvent(const std::optional<kivo::Json>& event, const SucBlock& sucBlock,
                                          const FailBlock& failBlock);
    // The named event with the stamped event as values; 60304.
    static void eventReport_customEvent(const kivo::OptText& eventName, const std::optional<kivo::Json>& info,
                                        const SucBlock& sucBlock, const FailBlock& failBlock);
    static void getAppsFlyerIDWithSucBlock(const SucBlock& sucBlock, const FailBlock& failBlock);
    static bool isStarted();

    void onOpenURL(const kivo::Notification& notification) override;
    void continueUserActivity(const kivo::Notification& notification) override;

    void onConversionDataSuccess(const kivo::Json& conversionInfo) override;
    void onConversionDataFail(const kivo::AppsFlyerError& error) override;
    void onAppOpenAttribution(const kivo::Json& attributionData) override;
    void onAppOpenAttributionFailure(const kivo::AppsFlyerError& error) override;
    void didResolveDeepLink(const kivo::AppsFlyerDeepLinkResult& result) override;

private:
    std::atomic<bool> subscribed_{false};
};
