/*
 * Prepares the common ground of the server tests: a fixed app and backend identity, an address
 * that refuses connections, and a log of the HTTP client's notifications. The identity is written
 * as bundle files, which the reload calls then pick up, while server time and client IP go
 * straight into shared instances. That state belongs to the process and not to one test, so a
 * fixture installs it before the code under test builds its first request. The log registers
 * itself for its own lifetime and guards its lines with a mutex, because notifications may arrive
 * on another thread than the one reading them.
 */
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/KivoNotifications.h"
#include "core/KivoSDK.h"
#include "core/KivoSDK_Mgr_UserInfo.h"
#include "core/config/KivoSDK_Cofing.h"
#include "core/heartbeat/KivoSDK_AppHeartbeat.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "server/KivoSDK_Heartbeat_Mgr.h"
#include "server/KivoSDK_PhpApi_Network_Monitor.h"
#include "server/KivoSDK_PhpApi_Reponse.h"
#include "server/KivoSDK_Server_IP.h"
#include "server/KivoSDK_Server_TimeStamp.h"
#include "server/trace/KivoSDK_Event_Msg_game_trace_Expand.h"
#include "server/trace/KivoSDK_Event_Msg_game_trace_file_Expand.h"
#include "server/trace/KivoSDK_Event_Msgs.h"
#include "server/trace/KivoSDK_Event_internal_processor.h"
#include "tests/support/TestEnvironment.h"

namespace kivo::test {

inline constexpr int64_t kServerTime = 1700000000;

// The identities every signed test request uses, the bundle id, the server time and the client IP.
inline void installBackendIdentity() {
    // The file has to be on disk before the reload, or the old bundle id would stay in use.
    writeBundleFile("Info.plist", *writeXmlPropertyList(Json{{"CFBundleIdentifier", "com.palisk.demo"}}));
    Bundle::reload();
    Json urls = {{"loginUrl", "http://login"}, {"payUrl", "http://pay"}, {"toolUrl", "http://tool"}};
    Json config = {
        {"KivoSDK_AppInfo", testAppInfo()},
        {"KivoSDK_HttpUrl", {{"main", urls}}},
        {"KivoSDK_HttpTraceUrl", Json::array({"http://trace"})},
    };
    writeBundleFile("KivoSDKConfig.plist", *writeXmlPropertyList(config));
    KivoSDK_Cofing::reloadForTesting();
    KivoSDK_Server_TimeStamp::shareInstance().set_ServerTime(kServerTime);
    KivoSDK_Server_IP::shareInstance().setHttpIPObj(KivoSDK_HttpIp_Model{"203.0.113.7", "Tokyo", "13"});
}

// A loopback port nothing listens on.
inline int closedLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in addr is still 0, so bind lets the kernel choose a free one and getsockname reads
    // back which. The socket never listens and is closed at once, so a connection to that port is
    // refused quickly instead of timing out.
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    // sin_port is in network byte order. On a little-endian machine port 8080 reads as 36895 until
    // ntohs swaps its two bytes.
    return ntohs(addr.sin_port);
}

// Records the backend client's five notifications, in order, as "name reqUrl timeStamp" lines
// (the two last only when the notification carries them), beside what a test appends itself.
class HttpNotificationLog {
public:
    HttpNotificationLog() {
        auto& center = NotificationCenter::defaultCenter();
        for (const std::string* name :
             {&KivoNotification_Request_Abnormal_Error, &KivoNotification_Response_ParseData_Error,
              &KivoNotification_Response_StatusCode_Error, &KivoNotification_Response_SignTimeOut_Error,
              &KivoNotification_NetworkChange}) {
            // The observer is keyed by this, which is what lets the destructor remove the five
            // registrations with one call. The block also captures this, so the log must stay at
            // one address; its mutex already rules out copying and moving.
            center.addObserver(this, *name, [this](const Notification& n) {
                std::string line = n.name;
                // A key the notification lacks leaves no gap, so a line may read "name
                // timeStamp=1700000000". A networkStatus is appended in the same way.
                for (const char* key : {"reqUrl", "timeStamp", "networkStatus"}) {
                    if (auto v = n.text(key)) line += " " + std::string(key) + "=" + *v;
                }
                add(line);
            });
        }
    }
    ~HttpNotificationLog() { NotificationCenter::defaultCenter().removeObserver(this); }

    void add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }
    // Hands out a copy made under the lock, so a test can walk the lines while further
    // notifications come in.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace kivo::test
