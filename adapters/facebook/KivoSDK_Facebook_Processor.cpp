#include "adapters/facebook/KivoSDK_Facebook_Processor.h"

#include <atomic>
#include <cctype>
#include <exception>
#include <memory>

#include "core/config/KivoSDK_Cofing.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_ViewTool.h"
#include "platform/apptracking/AppTracking.h"
#include "platform/facebook/FacebookClient.h"
#include "platform/foundation/NumberText.h"
#include "platform/foundation/ResetForTesting.h"
#include "platform/network/TelephonyNetworkInfo.h"
#include "platform/uikit/UIApplication.h"

using kivo::Json;
using kivo::OptText;

namespace {

// Set once the client has been started; cleared only between tests. Read on the routing thread,
// set on the main.
std::atomic<bool>& initialised() {
    static auto* flag = new std::atomic<bool>(false);
    return *flag;
}

// Each login takes the current value; logins may come from any thread.
std::atomic<int32_t>& nonceCounter() {
    static auto* counter = new std::atomic<int32_t>(9000);
    return *counter;
}

OptText infoSetting(const std::optional<Json>& info, const std::string& key) {
    auto value = KivoSDK_Cofing::getValueFromConfig(info, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

}  // namespace

bool KivoSDK_Facebook_Processor::isInstallFacebook() {
    return kivo::FacebookClient::shared().canOpenURL("fbapi://");
}

bool KivoSDK_Facebook_Processor::isInstallFacebookMessage() {
    return kivo::FacebookClient::shared().canOpenURL("fb-messenger-share-api://");
}

bool KivoSDK_Facebook_Processor::isInitialised() {
    return initialised().load();
}

void KivoSDK_Facebook_Processor::resetForTesting() {
    initialised().store(false);
    nonceCounter().store(9000);
}

KIVO_RESET_FOR_TESTING(kivo::ResetStage::Partner, [] { KivoSDK_Facebook_Processor::resetForTesting(); });

void KivoSDK_Facebook_Processor::initFacebookSDK(const kivo::Notification& launch, const SucBlock& sucBlock,
                                                 const FailBlock& failBlock) {
    if (initialised().load()) {
        if (sucBlock) sucBlock(std::string("已初始化成功"));
        return;
    }
    const auto info = KivoSDK_Tool::getPlistDicWithPlistName("Info");
    if (KivoSDK_Tool::isEmpty(infoSetting(info, "FacebookAppID")) ||
        KivoSDK_Tool::isEmpty(infoSetting(info, "FacebookClientToken"))) {
        if (failBlock)
            failBlock(
                kNotConfigured,
                std::string("facebook-初始化失败 -- info.plist中FacebookAppID/FacebookClientToken为空"));
        return;
    }
    kivo::UIApplication* application = nullptr;
    if (auto* const* app = std::any_cast<kivo::UIApplication*>(&launch.object)) application = *app;
    Json options = Json::object();
    if (launch.userInfo) {
        for (const auto& [key, value] : *launch.userInfo) {
            if (const auto* json = std::any_cast<Json>(&value)) options[key] = *json;
        }
    }
    auto& client = kivo::FacebookClient::shared();
    client.application_didFinishLaunchingWithOptions(application, options);
    client.setAdvertiserTrackingEnabled(true);
    client.setAutoLogAppEventsEnabled(true);
    client.setAdvertiserIDCollectionEnabled(true);
    client.activateApp();
    initialised().store(true);
    if (sucBlock) sucBlock(std::string("facebook初始化成功"));
}

void KivoSDK_Facebook_Processor::processOpenURL(const kivo::Notification& notification) {
    const OptText url = notification.text("url");
    if (!url || url->rfind("fb", 0) != 0) return;
    Json options = Json::object();
    if (const std::any* value = notification.value("options")) {
        if (const auto* json = std::any_cast<Json>(value)) options = *json;
    }
    try {
        kivo::FacebookClient::shared().application_openURL_options(&kivo::UIApplication::sharedApplication(),
                                                                   *url, options);
    } catch (const std::exception&) {
        // The client's trouble with a URL is not the app's.
    }
}

void KivoSDK_Facebook_Processor::eventReport_purchaseEvent(const std::optional<Json>& event,
                                                           const SucBlock& sucBlock,
                                                           const FailBlock& failBlock) {
    try {
        const Json params = reSetEventValue(event);
        const double revenue = kivo::doubleValue(KivoSDK_Tool::getValueFromDicWithDic(params, "revenue"));
        const std::string currency = kivo::scalarText(params, "currency").value_or("");
        kivo::FacebookClient::shared().logPurchase(revenue, currency, params);
        if (sucBlock) sucBlock(std::string("购买事件上报成功"));
    } catch (const std::exception& e) {
        if (failBlock)
            failBlock(kPurchaseEventFailed, "facebook 购买事件上报失败,reason：" + std::string(e.what()));
    }
}

void KivoSDK_Facebook_Processor::eventReport_customEvent(const OptText& eventName,
                                                         const std::optional<Json>& info,
                                                         const SucBlock& sucBlock,
                                                         const FailBlock& failBlock) {
    const std::string name = kivo::orNull(eventName);
    try {
        const Json params = reSetEventValue(info);
        kivo::FacebookClient::shared().logEvent(eventName.value_or(""), params);
        if (sucBlock) sucBlock("facebook 自定义事件" + name + "上报成功");
    } catch (const std::exception& e) {
        if (failBlock)
            failBlock(kCustomEventFailed,
                      "facebook 自定义事件" + name + "上报失败,reason：" + std::string(e.what()));
    }
}

bool KivoSDK_Facebook_Processor::isAllowedCustomEventName(const std::string& name) {
    return name.find("purchase") == std::string::npos && name.find('-') == std::string::npos;
}

bool KivoSDK_Facebook_Processor::checkTrackingAuthorization() {
    // The mobile system's version, which the device profile gives.
    if (kivo::longLongValue(kivo::CTTelephonyNetworkInfo::systemVersion()) < 14) return true;
    return kivo::ATTrackingManager::shared().trackingAuthorizationStatus() ==
           kivo::ATTrackingManagerAuthorizationStatus::Authorized;
}

void KivoSDK_Facebook_Processor::getFacebookUserinfo(const SucBlock& sucBlock, const FailBlock& failBlock) {
    if (!initialised().load()) {
        if (failBlock) failBlock(kNotInitialised, std::string(kNotInitialisedText));
        return;
    }
    kivo::FBSDKLoginManager manager;
    manager.logOut();
    kivo::FBSDKLoginConfiguration configuration;
    configuration.permissions = {"public_profile", "email"};
    configuration.tracking = kivo::FBSDKLoginTracking::Enabled;
    configuration.nonce = "kivosdk_fb_nonce" + std::to_string(nonceCounter().fetch_add(1));
    // A client that reports one login twice still answers the request once.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    manager.logInFromViewController(
        KivoSDK_ViewTool::getCurrentVC(), configuration,
        [sucBlock, failBlock, answered](const std::optional<kivo::FBSDKLoginManagerLoginResult>& result,
                                        const std::optional<kivo::FBSDKError>& error) {
            if (answered->exchange(true)) return;
            if (error) {
                if (failBlock) failBlock(kLoginFailed, error->description());
                return;
            }
            if (!result || !result->token) {
                if (failBlock) failBlock(kLoginFailed, std::string("第三方服务商或者登录令牌失败"));
                return;
            }
            OptText authenticationToken;
            if (result->authenticationToken) authenticationToken = result->authenticationToken->tokenString;
            const Json answer = {
                {"accessToken", KivoSDK_Tool::isEntiyWithKey(result->token->tokenString)},
                {"authenticationToken", KivoSDK_Tool::isEntiyWithKey(authenticationToken)},
                {"limitValidType", std::to_string(checkTrackingAuthorization() ? 0 : 1)},
                {"userID", KivoSDK_Tool::isEntiyWithKey(result->token->userID)},
            };
            if (sucBlock) sucBlock(KivoSDK_Tool::getJsonStrWithDic(answer));
        });
}
