/*
 * Connects LINE login to the SDK's component life cycle. b_InitData subscribes to opened URLs and
 * registers the line/userInfo handler, while b_initSDK reads the channel id from the configuration
 * and sets up the shared login manager. Opened URLs then flow through the static observer to the
 * processor, which picks out those meant for LINE.
 */
#include "adapters/line/KivoSDK_Line_Cp.h"

#include "adapters/line/KivoSDK_Line_Processor.h"
#include "core/KivoNotifications.h"
#include "core/KivoSDK.h"
#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_ModuleTool.h"
#include "core/components/KivoSDK_Res_Cp.h"
#include "core/config/KivoSDK_Cofing.h"
#include "core/tools/KivoSDK_Tool.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"

using kivo::Json;

KIVO_REGISTER_CLASS(KivoSDK_Line_Cp)

namespace {

// Iterating an object visits its values, so one number or nested object rejects the whole entry;
// an empty object passes.
bool isTextToTextDictionary(const Json& value) {
    if (!value.is_object()) return false;
    for (const auto& entry : value) {
        if (!entry.is_string()) return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_Line_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 10, 8, 0, KivoSDK_Line_Tag);
}

bool KivoSDK_Line_Cp::b_adapterDependenceLibVersion() {
    return comAdapterDependenceLibVersion(
        {{KivoSDK_Common_Tag, "0.1.19.0"}, {KivoSDK_Resource_Tag, "0.6.18.0"}}, KivoSDK_Line_Tag);
}

bool KivoSDK_Line_Cp::b_InitData() {
    // Under the object the base's destructor unsubscribes.
    kivo::NotificationCenter::defaultCenter().addObserver(static_cast<const kivo::Object*>(this),
                                                          KivoNotification_LifeCyleOnOpenUrl,
                                                          processOpenURLWithNotification);
    // The handler is found by this text, so it must match the class name registered in
    // KivoSDK_Line_Msgs.cpp; the compiler does not notice a difference.
    return KivoSDK_ModuleTool::registerModuleDealers({"KivoSDK_Line_Msg_line_userInfo"});
}

bool KivoSDK_Line_Cp::b_initSDK() {
    const Json entry = KivoSDK_Cofing::ShareInstance().getValueForInfoPlistWithKey(KivoSDK_Line_Tag);
    // Only an entry of the wrong shape returns false. A channel id that is absent or empty is
    // logged or reported below and still returns true, with the manager not set up, so logins
    // answer 40202.
    if (!isTextToTextDictionary(entry)) return false;
    const auto channelId = KivoSDK_Cofing::getValueFromConfig(entry, "Channel_Id");
    if (!channelId || !channelId->is_string()) {
        kivo::Console::log("【KivoSDK_IOS_Error】Channel_Id 非字符串");
        return true;
    }
    if (KivoSDK_Tool::isEmpty(channelId)) {
        KivoSDK::ShareInstance().onSDKError(
            KivoSDK_Line_Processor::kNotConfigured,
            std::string("【KivoSDK_IOS_Error】未配置KivoSDK_Line配置参数。errorcode：40201 "
                        "errorMsg:参数为空（channel_id）"));
        return true;
    }
    KivoSDK_Line_Processor::initLineClient(channelId->get<std::string>());
    return true;
}

void KivoSDK_Line_Cp::processOpenURLWithNotification(const kivo::Notification& notification) {
    // A notification without a URL text is ignored.
    if (auto url = notification.text("url"))
        KivoSDK_Line_Processor::processOpenURL_open(kivo::UIApplication::sharedApplication(), *url);
}
