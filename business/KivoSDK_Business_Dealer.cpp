/*
 * Runs the steps common to the business handlers: parse the message, refuse it if a required
 * "mainOrder" is empty, then start the subclass's dealFlow with two callbacks that forward its
 * outcome to the commiter.
 */
#include "business/KivoSDK_Business_Dealer.h"

#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/KivoSDK_Tool.h"

namespace kivo {

void BusinessDealer::p_dealMsgWithSubOrder(const OptText&, const OptText& msg, const CommiterPtr& commiter) {
    std::optional<Json> args = argumentObject(msg, commiter);
    if (!args) return;
    if (requiresMainOrder_ && KivoSDK_Tool::isEmpty(value(*args, "mainOrder"))) {
        if (commiter) commiter->commitFail(kResultMissingArg, std::string(kBusinessNoMainOrderText));
        return;
    }
    // Each lambda holds its own copy of the commiter pointer, so the commiter stays alive for a
    // flow that answers after this method has returned.
    dealFlow(
        *args,
        [commiter](const OptText& text) {
            if (commiter) commiter->commitCallbackMsg(text);
        },
        [commiter](int code, const OptText& text) {
            if (commiter) commiter->commitFail(code, text);
        });
}

std::optional<Json> BusinessDealer::value(const Json& args, const std::string& key) {
    return KivoSDK_Tool::getValueFromDicWithDic(args, key);
}

OptText BusinessDealer::textValue(const Json& args, const std::string& key) {
    std::optional<Json> v = value(args, key);
    if (!v) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    return describe(*v);
}

}  // namespace kivo
