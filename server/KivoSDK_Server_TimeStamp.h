#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The backend's clock in whole seconds. Any thread.
class KivoSDK_Server_TimeStamp {
public:
    static KivoSDK_Server_TimeStamp& shareInstance();

    // The server time as decimal text; before it is known, the time stamp of the last reply,
    // else the device's clock. Never empty.
    std::string getServerTime() const;
    void set_ServerTime(int64_t seconds);

    KivoSDK_Server_TimeStamp(const KivoSDK_Server_TimeStamp&) = delete;
    KivoSDK_Server_TimeStamp& operator=(const KivoSDK_Server_TimeStamp&) = delete;

private:
    KivoSDK_Server_TimeStamp() = default;

    // 0 while unknown; written by the completion queue and the main thread, read by every request.
    std::atomic<int64_t> serverTime{0};
};
