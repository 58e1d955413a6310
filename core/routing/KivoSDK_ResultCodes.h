#pragma once

#include <functional>
#include <optional>

#include "core/routing/KivoSDK_MsgCommiter_Protocol.h"
#include "platform/foundation/Json.h"

namespace kivo {

// Result codes every handler shares; a component's own codes stay beside the component.
inline constexpr int kResultUnregistered = 10003;   // no handler for the main or sub order
inline constexpr int kResultException = 10100;      // an exception, or the SDK not initialised
inline constexpr int kResultMalformedArgs = 10101;  // the argument text is not what was expected
inline constexpr int kResultMissingArg = 10102;     // a required argument is missing or empty
inline constexpr const char* kTextMalformedArgs = "参数格式有误";

// The message text as its argument object: an empty object for nothing or blank text; nothing,
// after answering 10101 "参数格式有误", for text that is not a JSON object (an array included).
std::optional<Json> argumentObject(const OptText& msg, const CommiterPtr& commiter);

// The message text as its arguments, an object or an array (in which no key is found); nothing,
// after answering 10101 "参数格式有误", only for text that does not parse.
std::optional<Json> argumentValue(const OptText& msg, const CommiterPtr& commiter);

// A reply object as the success and failure blocks a processor takes.
std::function<void(const OptText& msg)> answerBlock(const CommiterPtr& commiter);
std::function<void(int code, const OptText& failMsg)> failureBlock(const CommiterPtr& commiter);

}  // namespace kivo
