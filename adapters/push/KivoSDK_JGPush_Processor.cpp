/*
 * Wraps the shared MTPush client for the component and the message handlers. Start-up reads the
 * app key from the configuration, sets the client up and then subscribes to its notifications,
 * which are forwarded to the engine as jgPush/customInfo and jgPush/onConnectStatus. The other
 * calls go straight to the client and turn its result code into one of two blocks: 0 means
 * success, anything else a failure with this component's code and the client's code in the text.
 * The only state is the flag that keeps the subscription single.
 */
#include "adapters/push/KivoSDK_JGPush_Processor.h"

#include "adapters/push/KivoSDK_JGPush_Cp.h"
#include "core/KivoSDK.h"
#include "core/config/KivoSDK_Cofing.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_GCD.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ResetForTesting.h"
#include "platform/mtpush/MTPushClient.h"

using kivo::Json;
using kivo::OptText;

namespace {

// These codes tell the caller which operation failed; the client's own result code travels in the
// failure text. Deleting some tags and deleting all of them share one code.
constexpr int kInitFail = 80401;
constexpr int kAddTagsFail = 80406;
constexpr int kDeleteTagsFail = 80407;
constexpr int kLanguageFail = 80408;
constexpr int kGetTagsFail = 80409;
constexpr int kRegIdFail = 80405;
constexpr double kConnectDelay = 5.0;

std::string tagFailText(int64_t resCode, int64_t seq) {
    return "resCode:" + kivo::decimal(resCode) + " seq:" + kivo::decimal(seq);
}

// Builds the common completion for adding, deleting and cleaning tags. The blocks and the text are
// captured by copy, because the client answers after the calling method has returned. For example,
// result 7 on an add with sequence 3 calls failBlock(80406, "resCode:7 seq:3"). The returned tag
// set is ignored here; getTags has its own completion because it needs it.
kivo::MTPushClient::TagsCompletion tagsAnswer(int failCode, std::string successText,
                                              KivoSDK_JGPush_Processor::SucBlock sucBlock,
                                              KivoSDK_JGPush_Processor::FailBlock failBlock) {
    return [=](int64_t resCode, const std::set<std::string>&, int64_t seq) {
        if (resCode == 0) {
            if (sucBlock) sucBlock(successText);
        } else if (failBlock) {
            failBlock(failCode, tagFailText(resCode, seq));
        }
    };
}

}  // namespace

KivoSDK_JGPush_Processor& KivoSDK_JGPush_Processor::ShareInstance() {
    static auto* processor =
        kivo::withResetForTesting(kivo::ResetStage::Partner, new KivoSDK_JGPush_Processor());
    return *processor;
}

void KivoSDK_JGPush_Processor::initJGPushSDKWithOption(const Json& launchOptions, const SucBlock&,
                                                       const FailBlock& failBlock) {
    const auto appKey = KivoSDK_Cofing::getValueFromConfig(
        KivoSDK_Cofing::ShareInstance().getValueForInfoPlistWithKey(KivoSDK_JGPush_Tag), "App_Key");
    // Checked before the client is touched, so a blank key leaves it neither set up nor observed,
    // and a later call with a key can still do the whole start-up.
    if (KivoSDK_Tool::isEmpty(appKey)) {
        if (failBlock) failBlock(kInitFail, std::string("jgpush-初始化失败 -- app_key为空"));
        return;
    }
    auto& client = kivo::MTPushClient::shared();
    client.registerForRemoteNotificationTypes(kRemoteTypes);
    client.setupWithOption(launchOptions, appKey->get<std::string>(), "App Store", true, "");
    client.resetBadge();
    observeClient();
}

void KivoSDK_JGPush_Processor::resetForTesting() {
    // Observers go before the flag is cleared. The other way round, a start-up in between could
    // subscribe, lose its observers here and leave the flag set with nobody watching.
    kivo::NotificationCenter::defaultCenter().removeObserver(this);
    observing_ = false;
}

void KivoSDK_JGPush_Processor::observeClient() {
    // A second start-up must not deliver every message twice.
    if (observing_.exchange(true)) return;
    auto& center = kivo::NotificationCenter::defaultCenter();
    center.addObserver(this, kivo::MTPushDidReceiveMessageNotification, [](const kivo::Notification& n) {
        // Starts as an empty object, so a notification without a usable "message" still reaches
        // the engine. The pointer form of any_cast gives null for another type instead of
        // throwing.
        Json message = Json::object();
        if (const std::any* value = n.value("message")) {
            if (const auto* json = std::any_cast<Json>(value)) message = *json;
        }
        KivoSDK::ShareInstance().sendMsgToEngine(std::string("jgPush"), std::string("customInfo"),
                                                 KivoSDK_Tool::getJsonStrWithDic(message));
    });
    center.addObserver(this, kivo::MTPushDidLoginNotification, [](const kivo::Notification&) {
        // Each login notification is reported 5 seconds later. The task captures nothing, so it
        // does not depend on the notification still existing.
        KivoSDK_Tool_GCD::addDelayTask(kConnectDelay, [] {
            KivoSDK::ShareInstance().sendMsgToEngine(std::string("jgPush"), std::string("onConnectStatus"),
                                                     std::string("true"));
        });
    });
}

void KivoSDK_JGPush_Processor::registerDeviceToken(const kivo::NSData& token) {
    kivo::MTPushClient::shared().registerDeviceToken(token);
}

// Stores nothing despite its name: it turns the array into the set that addTags and deleteTags
// send. ["b", "a", "a", 5] becomes {"a", "b"} before the client's filter, and anything but an
// array becomes an empty set.
std::set<std::string> KivoSDK_JGPush_Processor::setTags(const Json& tags) {
    std::set<std::string> texts;
    if (tags.is_array()) {
        for (const Json& tag : tags)
            if (tag.is_string()) texts.insert(tag.get<std::string>());
    }
    return kivo::MTPushClient::shared().filterValidTags(texts);
}

void KivoSDK_JGPush_Processor::addTags(const Json& tags, const SucBlock& sucBlock,
                                       const FailBlock& failBlock) {
    kivo::MTPushClient::shared().addTags(
        setTags(tags), tagsAnswer(kAddTagsFail, "设置用户标签成功", sucBlock, failBlock), kTagSeq);
}

void KivoSDK_JGPush_Processor::deleteTags(const Json& tags, const SucBlock& sucBlock,
                                          const FailBlock& failBlock) {
    kivo::MTPushClient::shared().deleteTags(
        setTags(tags), tagsAnswer(kDeleteTagsFail, "删除标签成功", sucBlock, failBlock), kTagSeq);
}

// Needs no tag list, so it skips the filter and reuses the delete failure code with its own
// success text.
void KivoSDK_JGPush_Processor::cleanTags(const SucBlock& sucBlock, const FailBlock& failBlock) {
    kivo::MTPushClient::shared().cleanTags(
        tagsAnswer(kDeleteTagsFail, "删除所有标签成功", sucBlock, failBlock), kTagSeq);
}

void KivoSDK_JGPush_Processor::getTags(const SucBlock& sucBlock, const FailBlock& failBlock) {
    kivo::MTPushClient::shared().getAllTags(
        [sucBlock, failBlock](int64_t resCode, const std::set<std::string>& tags, int64_t seq) {
            if (resCode != 0) {
                if (failBlock) failBlock(kGetTagsFail, tagFailText(resCode, seq));
                return;
            }
            // Made an array up front, so having no tags answers an empty list and not null. The
            // tags follow the order of the set, which is sorted, not the order in which they were
            // added.
            Json list = Json::array();
            for (const auto& tag : tags) list.push_back(tag);
            if (sucBlock) sucBlock(KivoSDK_Tool::getJsonStrWithDic(Json{{"tags", list}}));
        },
        kTagSeq);
}

void KivoSDK_JGPush_Processor::setUserLan(const std::string& language, const SucBlock& sucBlock,
                                          const FailBlock& failBlock) {
    // Has its own completion because this call reports an optional error text instead of a
    // sequence number.
    kivo::MTPushClient::shared().setUserLanguage(language, [sucBlock, failBlock](int resCode,
                                                                                 const OptText& error) {
        if (resCode == 0) {
            if (sucBlock) sucBlock(std::string("设置用户语言成功"));
        } else if (failBlock) {
            failBlock(kLanguageFail, "resCode:" + kivo::decimal(resCode) + " error:" + kivo::orNull(error));
        }
    });
}

void KivoSDK_JGPush_Processor::getRegId(const SucBlock& sucBlock, const FailBlock& failBlock) {
    kivo::MTPushClient::shared().registrationIDCompletionHandler(
        [sucBlock, failBlock](int resCode, const OptText& registrationId) {
            if (resCode == 0) {
                // An absent id is turned into text first, so the success block receives a string
                // even then.
                if (sucBlock) sucBlock(KivoSDK_Tool::isEntiyWithKey(registrationId));
            } else if (failBlock) {
                failBlock(kRegIdFail, "resCode:" + kivo::decimal(resCode));
            }
        });
}
