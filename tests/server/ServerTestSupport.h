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
#include "core/components/KivoSDK_ComponentMgr.h"
#include "core/config/KivoSDK_Cofing.h"
#include "core/heartbeat/KivoSDK_AppHeartbeat.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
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

// Transfers a test left under way (a probe the test did not wait for, a request to a sandbox that
// is gone) complete within the test that sent them, with whatever their completions start in
// turn, so that none of it reaches the next test's singletons, notifications or main queue.
inline void finishBackendWork() {
    auto& client = HttpClient::shared();
    for (int round = 0; round < 10; ++round) {
        if (!client.waitUntilIdle(30.0)) {
            ADD_FAILURE() << client.transfersInFlight() << " transfers still under way 30 s after the test";
            break;
        }
        WorkQueue::httpCompletion().waitUntilIdle();
        WorkQueue::global().waitUntilIdle();
        if (client.transfersInFlight() == 0) break;
    }
    MainQueue::shared().discardAll();
}

// After each test the SDK is uninitialised with no component started and no handler registered,
// the application heartbeat and the server clock are stopped, no reply's time stamp, client IP or
// user is known, the service probes start over and the network monitor and step reporter are as
// new, the failed-report queue and store are empty, re-reporting is on and the user defaults are
// read again from the emptied home, as in a new process.
inline const bool kServerResetsRegistered = [] {
    afterEachTest([] {
        finishBackendWork();
        KivoSDK::ShareInstance().resetForTesting();
        KivoSDK_ComponentMgr::resetForTesting();
        KivoSDK_MsgDispather::ShareInstance().resetForTesting();
        KivoSDK_Server_IP::shareInstance().resetForTesting();
        auto& user = KivoSDK_Mgr_UserInfo::ShareInstance();
        user.setO_kivo_user_id(std::nullopt);
        user.setO_kivo_create_time(std::nullopt);
        user.setO_kivo_nation(std::nullopt);
        user.setO_kivo_token(std::nullopt);
        KivoSDK_AppHeartbeat::shareInstance().resetForTesting();
        KivoSDK_Server_TimeStamp::shareInstance().resetForTesting();
        KivoSDK_PhpApi_Reponse::resetForTesting();
        KivoSDK_Heartbeat_Mgr::shareInstance().resetForTesting();
        KivoSDK_PhpApi_Network_Monitor::shareInstance().resetForTesting();
        KivoSDK_Event_internal_processor::shareInstance().resetForTesting();
        KivoSDK_Event_Msg_game_trace_Expand::shareInstance().resetForTesting();
        KivoSDK_Event_Msg_game_trace_file_Expand::shareInstance().resetForTesting();
        KivoSDK_Event_Msg_trace_reReportEnable::setKivoSDK_ReReportEnable(true);
        // Last, so that nothing above writes them again before the home is emptied.
        UserDefaults::standardUserDefaults().resetForTesting();
    });
    return true;
}();

// The identities every signed test request uses, the bundle id, the server time and the client IP.
inline void installBackendIdentity() {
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
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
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
            center.addObserver(this, *name, [this](const Notification& n) {
                std::string line = n.name;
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
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace kivo::test
