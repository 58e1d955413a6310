#include "core/tools/KivoSDK_Tool_Date.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>

#include "core/tools/KivoSDK_Tool.h"
#include "platform/dispatch/Clock.h"

std::string KivoSDK_Tool_Date::gs_getCurrentTimeBySecond() {
    const double now = kivo::Clock::current().now();
    char buf[64];
    // Fixed notation with no decimals rounds exactly as "%.0f" does, independent of the locale.
    auto r = std::to_chars(buf, buf + sizeof buf, now, std::chars_format::fixed, 0);
    if (r.ec != std::errc()) return "";
    return std::string(buf, r.ptr);
}

std::string KivoSDK_Tool_Date::gs_formatTimestamp(double seconds, const kivo::OptText& pattern) {
    if (!std::isfinite(seconds)) return "";
    const std::string& effective =
        KivoSDK_Tool::isEmpty(pattern) ? std::string("yyyy-MM-dd HH:mm:ss") : *pattern;
    UErrorCode status = U_ZERO_ERROR;
    // Built per call so that it takes the device's current default zone and locale.
    icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(effective), icu::Locale::getDefault(), status);
    if (U_FAILURE(status)) return "";
    icu::UnicodeString text;
    format.format(static_cast<UDate>(seconds * 1000.0), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}
