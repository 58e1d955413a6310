#include "core/routing/KivoSDK_ResultCodes.h"

#include <string>

#include "core/tools/KivoSDK_Tool.h"

namespace kivo {

namespace {

std::optional<Json> arguments(const OptText& msg, const CommiterPtr& commiter, bool objectOnly) {
    std::optional<Json> args = KivoSDK_Tool::getJsonWithStr(msg);
    if (args && (args->is_object() || !objectOnly)) return args;
    if (commiter) commiter->commitFail(kResultMalformedArgs, std::string(kTextMalformedArgs));
    return std::nullopt;
}

}  // namespace

std::optional<Json> argumentObject(const OptText& msg, const CommiterPtr& commiter) {
    // An array where a dictionary is expected is as malformed as text that is not JSON.
    return arguments(msg, commiter, true);
}

std::optional<Json> argumentValue(const OptText& msg, const CommiterPtr& commiter) {
    return arguments(msg, commiter, false);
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
