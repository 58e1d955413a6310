/*
 * Turns the jgPush messages into calls on two singletons: tags, language and registration id go to
 * the push processor, local notifications and the permission question to KivoSDK_Notification. A
 * handler first reads its message, as a JSON object or as plain text, and stops early when a
 * required part is missing. It then hands over an answer block and a failure block built from the
 * commiter, so the reply is given by whoever finishes the work, often after the handler has
 * returned. The helpers in the unnamed namespace are lenient about value types, since arguments
 * may arrive as texts, numbers or objects.
 */
#include "adapters/push/KivoSDK_JGPush_Msgs.h"

#include "adapters/push/KivoSDK_JGPush_Processor.h"
#include "adapters/push/KivoSDK_Notification.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/KivoSDK_Tool.h"

using kivo::CommiterPtr;
using kivo::Json;
using kivo::OptText;
using Processor = KivoSDK_JGPush_Processor;

// The classes are looked up by name, so a new message class needs its own line here as well as its
// declaration in the header.
KIVO_REGISTER_CLASS(KivoSDK_JGPush_Msg_jgPush_local)
KIVO_REGISTER_CLASS(KivoSDK_JGPush_Msg_jgPush_removeLocal)
KIVO_REGISTER_CLASS(KivoSDK_JGPush_Msg_jgPush_addTags)
KIVO_REGISTER_CLASS(KivoSDK_JGPush_Msg_jgPush_deleteTags)
KIVO_REGISTER_CLASS(KivoSDK_JGPush_Msg_jgPush_getTags)
KIVO_REGISTER_CLASS(KivoSDK_JGPush_Msg_jgPush_setUserLan)
KIVO_REGISTER_CLASS(KivoSDK_JGPush_Msg_jgPush_regid)
KIVO_REGISTER_CLASS(KivoSDK_JGPush_Msg_jgPush_cleanTags)
KIVO_REGISTER_CLASS(KivoSDK_JGPush_Msg_jgPush_checkPermission)

namespace {

constexpr int kMissing = kivo::kResultMissingArg;
const std::string kMissingText = "参数缺失";

// A text, or any other scalar written out; "" when absent.
std::string textOf(const Json& args, const char* key) {
    return KivoSDK_Tool::isEntiyWithKey(kivo::scalarText(args, key));
}

// Accepts a whole number, a fraction or a numeric text; a missing key or another type counts as 0.
// A fraction is cut, not rounded: 2.9 gives 2 and 0.5 gives 0, which the scheduler takes as no
// delay.
int64_t secondsOf(const Json& args, const char* key) {
    const Json* value = kivo::member(args, key);
    if (!value) return 0;
    // Tested before is_number, which is true for integers too; going through double would lose
    // digits above 2^53.
    if (value->is_number_integer()) return value->get<int64_t>();
    if (value->is_number()) return static_cast<int64_t>(value->get<double>());
    if (value->is_string()) return kivo::longLongValue(value->get<std::string>());
    return 0;
}

// "userInfo" is the JSON text of an object; an object given as such is taken too.
Json userInfoOf(const Json& args) {
    const Json* value = kivo::member(args, "userInfo");
    if (!value) return Json::object();
    if (value->is_object()) return *value;
    if (value->is_string()) {
        // Text that does not parse, or parses to something other than an object such as "[1]",
        // falls through to the empty object, so bad user information never stops the notification.
        auto parsed = KivoSDK_Tool::getJsonWithStr(value->get<std::string>());
        if (parsed && parsed->is_object()) return *parsed;
    }
    return Json::object();
}

// The "tags" array, or nothing after answering 10102.
std::optional<Json> tagsOf(const OptText& msg, const CommiterPtr& commiter) {
    // The commiter goes along with the message, so the handlers simply return when no object comes
    // back and give no answer of their own.
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return std::nullopt;
    const Json* tags = kivo::member(*args, "tags");
    if (!tags || !tags->is_array()) {
        commiter->commitFail(kMissing, kMissingText);
        return std::nullopt;
    }
    // Returns a copy, because the pointer leads into args, which ends with this function.
    return *tags;
}

}  // namespace

// Passes the arguments on unchecked apart from their types. Blank titles and bodies are refused by
// addLocalNotificationWithTitle, which keeps that rule in one place for its other callers.
void KivoSDK_JGPush_Msg_jgPush_local::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                            const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    KivoSDK_Notification::shareInstance().addLocalNotificationWithTitle(
        textOf(*args, "title"), textOf(*args, "subTitle"), textOf(*args, "body"),
        secondsOf(*args, "timeInterval"), userInfoOf(*args), kivo::answerBlock(commiter),
        kivo::failureBlock(commiter));
}

void KivoSDK_JGPush_Msg_jgPush_removeLocal::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                  const CommiterPtr& commiter) {
    auto& notification = KivoSDK_Notification::shareInstance();
    // This test also guards the dereference of msg below, which needs a value to be present.
    if (KivoSDK_Tool::isEmpty(msg)) {
        notification.removeAllNotification(kivo::answerBlock(commiter), kivo::failureBlock(commiter));
    } else {
        notification.removeNotificationWithIdentifierID(*msg, kivo::answerBlock(commiter),
                                                        kivo::failureBlock(commiter));
    }
}

void KivoSDK_JGPush_Msg_jgPush_addTags::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                              const CommiterPtr& commiter) {
    // An empty optional means there is nothing to send, so no client call is made; an empty array
    // is still a value and goes on to the processor.
    if (auto tags = tagsOf(msg, commiter))
        Processor::ShareInstance().addTags(*tags, kivo::answerBlock(commiter), kivo::failureBlock(commiter));
}

void KivoSDK_JGPush_Msg_jgPush_deleteTags::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                 const CommiterPtr& commiter) {
    if (auto tags = tagsOf(msg, commiter))
        Processor::ShareInstance().deleteTags(*tags, kivo::answerBlock(commiter),
                                              kivo::failureBlock(commiter));
}

void KivoSDK_JGPush_Msg_jgPush_getTags::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                              const CommiterPtr& commiter) {
    Processor::ShareInstance().getTags(kivo::answerBlock(commiter), kivo::failureBlock(commiter));
}

void KivoSDK_JGPush_Msg_jgPush_setUserLan::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                 const CommiterPtr& commiter) {
    // The message is the language itself, not JSON, so it is passed on as it came once it is known
    // not to be blank.
    if (KivoSDK_Tool::isEmpty(msg)) {
        commiter->commitFail(kMissing, kMissingText);
        return;
    }
    Processor::ShareInstance().setUserLan(*msg, kivo::answerBlock(commiter), kivo::failureBlock(commiter));
}

void KivoSDK_JGPush_Msg_jgPush_regid::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                            const CommiterPtr& commiter) {
    Processor::ShareInstance().getRegId(kivo::answerBlock(commiter), kivo::failureBlock(commiter));
}

void KivoSDK_JGPush_Msg_jgPush_cleanTags::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                                const CommiterPtr& commiter) {
    Processor::ShareInstance().cleanTags(kivo::answerBlock(commiter), kivo::failureBlock(commiter));
}

void KivoSDK_JGPush_Msg_jgPush_checkPermission::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                                      const CommiterPtr& commiter) {
    // The commiter is captured by value because the permission answer comes later, on the
    // platform's thread. A refusal is a normal answer of "0", not a failure.
    KivoSDK_Notification::isNotiPermissions(
        [commiter](bool granted) { commiter->commitCallbackMsg(std::string(granted ? "1" : "0")); });
}
