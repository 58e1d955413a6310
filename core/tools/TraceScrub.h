#pragma once

#include "core/tools/Values.h"

namespace kivo {

// The text that a trace may carry: store receipts and credentials replaced, at any depth of a
// JSON text and inside JSON texts carried as string values. Every trace of the SDK goes through
// this one function.
OptText scrubForTrace(const OptText& text);
// The argument text of a message for a trace: as above, and replaced whole for a message whose
// argument is itself a credential (the forced login takes its token as plain text).
OptText scrubArgumentForTrace(const OptText& arg, const OptText& subOrder);

// The text with every address in it cut before its query ("?…" up to "#" or the address's end),
// inside JSON texts at any depth too: a page address's query may carry a credential.
std::string withoutUrlQueries(const std::string& text);

inline constexpr const char* kReceiptPlaceholder = "苹果支付-收据字段太多不进入统计";
inline constexpr const char* kSecretPlaceholder = "******";

}  // namespace kivo
