#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Json.h"
#include "tools/sandbox/ApiTable.h"

namespace kivo::sandbox {

// Key order of the signed text: code unit by code unit, except that runs of ASCII digits compare
// by their numeric value (a9 before a10). Keys equal under that rule fall back to plain order.
bool signKeyLess(std::string_view a, std::string_view b);

// The text a request's signature covers: every field but "sign", in signKeyLess order; the values
// alone for login/pay and tool, "key=value" for trace, with nothing between entries.
std::string signedText(const Json& fields, SignKind kind);

// The "sign" a request with these fields must carry.
//   login/pay, tool: md5(prefix + md5(text + secret));  trace: md5(text + secret).
std::string expectedSign(const Json& fields, SignKind kind, const std::string& secret,
                         const std::string& prefix);

// 32 lower-case hexadecimal digits of the MD5 of the bytes.
std::string md5Hex(std::string_view bytes);

}  // namespace kivo::sandbox
