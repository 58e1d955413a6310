#pragma once

#include "core/tools/Values.h"
#include "platform/foundation/Json.h"

namespace kivo {

// The text that a trace may carry: store receipts and credentials replaced, at any depth of a
// JSON text (whole, or after a prefix such as "【param】") and inside JSON texts carried as string
// values. Secrets are the values of keys named, in any case, as or ending in "token", "password",
// "secret", "signature", "salt", "receiptData" or "authorizationCode"; the same-named query
// parameters of addresses in any text; and the verification codes of the phone-code messages
// ("img_code", and "code" beside "mobile"). A result code stays readable. Every SDK event passes
// here when it is posted, and every trace request before it is signed.
OptText scrubForTrace(const OptText& text);
// The argument text of a message for a trace: as above, and replaced whole for a message whose
// argument is itself a credential (the forced login takes its token as plain text).
OptText scrubArgumentForTrace(const OptText& arg, const OptText& subOrder);
// Whether that argument is replaced whole.
bool isCredentialArgument(const OptText& arg, const OptText& subOrder);
// The parameters of a trace request, by the same rules.
Json scrubValueForTrace(Json value);

// The text with every address in it cut before its query ("?…" up to "#" or the address's end),
// inside JSON texts at any depth too: a page address's query may carry a credential.
std::string withoutUrlQueries(const std::string& text);

inline constexpr const char* kReceiptPlaceholder = "苹果支付-收据字段太多不进入统计";
inline constexpr const char* kSecretPlaceholder = "******";

}  // namespace kivo
