#include "business/KivoSDK_Business_Dealer.h"

#include "core/tools/KivoSDK_Tool.h"

namespace kivo {

void BusinessDealer::p_dealMsgWithSubOrder(const OptText&, const OptText& msg, const CommiterPtr& commiter) {
    std::optional<Json> args = KivoSDK_Tool::getJsonWithStr(msg);
    // An array where the flow expects a dictionary is as malformed as text that is not JSON.
    if (!args || !args->is_object()) {
        if (commiter) commiter->commitFail(10101, std::string(kBusinessMalformedText));
        return;
    }
    if (requiresMainOrder_ && KivoSDK_Tool::isEmpty(value(*args, "mainOrder"))) {
        if (commiter) commiter->commitFail(10102, std::string(kBusinessNoMainOrderText));
        return;
    }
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
