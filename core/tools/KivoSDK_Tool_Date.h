#pragma once

#include <string>

#include "core/tools/Values.h"

// Time stamps.
class KivoSDK_Tool_Date {
public:
    // The current Unix time in whole seconds, rounded ("%.0f").
    static std::string gs_getCurrentTimeBySecond();
    // The moment (seconds since 1970) in the device's time zone and locale, written with a
    // Unicode date pattern; a blank or missing pattern means "yyyy-MM-dd HH:mm:ss". "" when the
    // pattern or the moment cannot be formatted.
    static std::string gs_formatTimestamp(double seconds, const kivo::OptText& pattern);
};
