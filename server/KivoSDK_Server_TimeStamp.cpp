#include "server/KivoSDK_Server_TimeStamp.h"

#include <charconv>

#include "core/tools/Values.h"
#include "platform/dispatch/Clock.h"
#include "server/KivoSDK_PhpApi_Reponse.h"

KivoSDK_Server_TimeStamp& KivoSDK_Server_TimeStamp::shareInstance() {
    static KivoSDK_Server_TimeStamp* instance = new KivoSDK_Server_TimeStamp;
    return *instance;
}

std::string KivoSDK_Server_TimeStamp::getServerTime() const {
    if (int64_t known = serverTime.load(); known != 0) return kivo::decimal(known);
    if (auto last = KivoSDK_PhpApi_Reponse::getKivoSDK_SeverTime(); last && !last->is_null()) {
        std::string text = kivo::describe(*last);
        if (!text.empty()) return text;
    }
    // Whole seconds of the device's clock, rounded as "%.0f" rounds.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, kivo::Clock::current().now(), std::chars_format::fixed, 0);
    return std::string(buf, r.ptr);
}

void KivoSDK_Server_TimeStamp::set_ServerTime(int64_t seconds) {
    serverTime.store(seconds);
}
