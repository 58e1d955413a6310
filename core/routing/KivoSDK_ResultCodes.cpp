#include "core/routing/KivoSDK_ResultCodes.h"

#include <string>

#include "core/tools/KivoSDK_Tool.h"

namespace kivo {

std::optional<Json> argumentObject(const OptText& msg, const CommiterPtr& commiter) {
    std::optional<Json> args = KivoSDK_Tool::getJsonWithStr(msg);
    // An array where a dictionary is expected is as malformed as text that is not JSON.
    if (args && args->is_object()) return args;
    if (commiter) commiter->commitFail(kResultMalformedArgs, std::string(kTextMalformedArgs));
    return std::nullopt;
}

std::function<void(const OptText& msg)> answerBlock(const CommiterPtr& commiter) {
    return [commiter](const OptText& text) {
        if (commiter) commiter->commitCallbackMsg(text);
    };
}

std::function<void(int code, const OptText& failMsg)> failureBlock(const CommiterPtr& commiter) {
    return [commiter](int code, const OptText& text) {
        if (commiter) commiter->commitFail(code, text);
    };
}

}  // namespace kivo
