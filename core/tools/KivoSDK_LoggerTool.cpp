#include "core/tools/KivoSDK_LoggerTool.h"

#include <atomic>
#include <string>

#include "platform/foundation/Console.h"
#include "platform/foundation/ResetForTesting.h"

namespace {

std::atomic<bool> g_logEnabled{false};

}  // namespace

void KivoSDK_LoggerTool::setLogEnable(bool enable) {
    g_logEnabled.store(enable, std::memory_order_relaxed);
}

KIVO_RESET_FOR_TESTING(kivo::ResetStage::Core, [] { KivoSDK_LoggerTool::setLogEnable(false); });

void KivoSDK_LoggerTool::logWithFormat(std::string_view text) {
    if (!g_logEnabled.load(std::memory_order_relaxed)) return;
    std::string line = "【KivoSDK_IOS】 ";
    line.append(text);
    kivo::Console::log(line);
}
