#include "adapters/firebase/KivoSDK_Firebase_Msgs.h"

#include <exception>

#include "adapters/firebase/KivoSDK_Firebase_Processor.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "platform/firebase/Firebase.h"

KIVO_REGISTER_CLASS(KivoSDK_Firebase_Msg_firebase_purchaseEvent)
KIVO_REGISTER_CLASS(KivoSDK_Firebase_Msg_firebase_customEvent)
KIVO_REGISTER_CLASS(KivoSDK_Firebase_Msg_firebase_setUserId)
KIVO_REGISTER_CLASS(KivoSDK_Firebase_Msg_firebase_setCustomKey)
KIVO_REGISTER_CLASS(KivoSDK_Firebase_Msg_firebase_customLog)
KIVO_REGISTER_CLASS(KivoSDK_Firebase_Msg_firebase_customExc)

using kivo::CommiterPtr;
using kivo::Json;
using kivo::OptText;

namespace {

constexpr const char* kPurchaseNameText =
    "1、可能包含purchase "
    "2、可能包含分隔符-。上述事件不得从自定义接口进行上报，如需埋购买事件，请与SDK组技术对接";
constexpr const char* kExceptionName = "kivosdk_ios_firebase_exp";

// The text under key, or nothing after answering 10102 with missingText.
OptText requiredText(const Json& args, const char* key, const char* missingText,
                     const CommiterPtr& commiter) {
    auto value = KivoSDK_Tool::getValueFromDicWithDic(args, key);
    if (KivoSDK_Tool::isEmpty(value)) {
        commiter->commitFail(kivo::kResultMissingArg, std::string(missingText));
        return std::nullopt;
    }
    return value->get<std::string>();
}

}  // namespace

void KivoSDK_Firebase_Msg_firebase_purchaseEvent::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                        const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    KivoSDK_Firebase_Processor::eventReport_purchaseEvent(args, kivo::answerBlock(commiter),
                                                          kivo::failureBlock(commiter));
}

void KivoSDK_Firebase_Msg_firebase_customEvent::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                      const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    auto name = requiredText(*args, "event_key", "自定义事件key为空", commiter);
    if (!name) return;
    // Purchases have their own message; "-" is not a valid analytics event name.
    if (name->find("purchase") != std::string::npos || name->find('-') != std::string::npos) {
        return commiter->commitFail(KivoSDK_Firebase_Processor::kCodeCustomFailed,
                                    std::string(kPurchaseNameText));
    }
    KivoSDK_Firebase_Processor::eventReport_customEvent(name, args, kivo::answerBlock(commiter),
                                                        kivo::failureBlock(commiter));
}

void KivoSDK_Firebase_Msg_firebase_setUserId::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                    const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    auto userId = requiredText(*args, "user_id", "user_id不能为空", commiter);
    if (!userId) return;
    kivo::FirebaseClient::shared().setUserID(*userId);
    commiter->commitCallbackMsg(std::string("设置用户标识，默认成功。"));
}

void KivoSDK_Firebase_Msg_firebase_setCustomKey::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                       const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    auto keyValue = requiredText(*args, "key_value", "key_value不能为空", commiter);
    if (!keyValue) return;
    auto keys = KivoSDK_Tool::getJsonWithStr(keyValue);
    // Only an object names keys and values; an array would be taken for one.
    if (!keys || !keys->is_object()) {
        return commiter->commitFail(kivo::kResultMalformedArgs,
                                    std::string("参数格式有误,key_value需要为jsonstr"));
    }
    kivo::FirebaseClient::shared().setCustomKeysAndValues(*keys);
    commiter->commitCallbackMsg(std::string("设置自定义键，默认成功。"));
}

void KivoSDK_Firebase_Msg_firebase_customLog::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                    const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    auto mes = requiredText(*args, "mes", "mes不能为空", commiter);
    if (!mes) return;
    kivo::FirebaseClient::shared().log("【KivoSDK_Firebase】【log】" + *mes);
    commiter->commitCallbackMsg(std::string("设置日志，默认成功。"));
}

void KivoSDK_Firebase_Msg_firebase_customExc::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                    const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    auto mes = requiredText(*args, "mes", "mes不能为空", commiter);
    if (!mes) return;
    try {
        // Exceptions are filed under the device, whatever user id the game set.
        auto& client = kivo::FirebaseClient::shared();
        client.setUserID(KivoSDK_Tool_SysInfo::getUUID());
        client.recordExceptionModel({kExceptionName, *mes});
    } catch (const std::exception&) {
        return;
    }
    commiter->commitCallbackMsg(std::string("自定义异常上报，默认成功。"));
}
