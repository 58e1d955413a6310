#pragma once

#include <string_view>

// The SDK's console log, behind a process-wide switch that starts off.
class KivoSDK_LoggerTool {
public:
    static void setLogEnable(bool enable);
    // Writes "【KivoSDK_IOS】 " and the text to the console when the switch is on.
    static void logWithFormat(std::string_view text);
};
