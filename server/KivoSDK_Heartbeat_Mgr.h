#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "server/ESeviceType.h"
#include "server/KivoSDK_Heartbeat.h"
#include "server/KivoSDK_PhpApi_HttpTool_Protocol.h"

// One base-URL probe per backend service, and the current base URL of each. Probes again when a
// request of a service fails in a way that points at its server. Any thread.
class KivoSDK_Heartbeat_Mgr : public KivoSDK_PhpApi_HttpTool_Protocol::ParseResponseDataError,
                              public KivoSDK_PhpApi_HttpTool_Protocol::ResponseStatusCodeError,
                              public KivoSDK_PhpApi_HttpTool_Protocol::RequestAbnormalError {
public:
    static KivoSDK_Heartbeat_Mgr& shareInstance();

    // Once: takes the candidates of the four services from the configuration, starts probing
    // every service that has some, and listens for failed requests. A missing base-URL
    // dictionary is reported by the configuration and leaves login, pay and tool without
    // candidates. Any thread; the first rounds end on the completion queue or the main thread.
    void initData();
    bool o_isInit() const { return o_isInit_.load(); }

    // The service's current base URL; "" when the service has none.
    std::string getServerHeaderUrl(ESeviceType type) const;
    // Replaces the service's base URL by hand (tools and tests); a value outside 0..3 is ignored.
    void setServerHeaderUrl(ESeviceType type, std::string url);
    // The probe of a service; nothing for a value outside 0..3.
    std::shared_ptr<KivoSDK_Heartbeat> heartbeat(ESeviceType type) const;

    // Probes the service of the notification's "reqUrl" again, unless the URL is a heartbeat,
    // the SDK step report or the client-IP fetch. Runs on the posting thread.
    void requestSeviceUnusual(const kivo::Notification& notification);
    // The service a failed URL re-probes; nothing for URLs that re-probe nothing.
    static std::optional<ESeviceType> seviceTypeForFailedUrl(const std::string& reqUrl);

    void parseResponseDataError(const kivo::Notification& notification) override;
    void responseStatusCodeError(const kivo::Notification& notification) override;
    void requestAbnormalError(const kivo::Notification& notification) override;

    // "loginUrl", "payUrl", "toolUrl", "traceUrl"; "" for any other value.
    static std::string ESeviceTypeToString(ESeviceType type);
    // The service of a name; loginUrl for an unknown one.
    static ESeviceType StringToESeviceType(const std::string& name);

    // Not initialised, unsubscribed and with new probes, as in a new process. Only between tests,
    // while no request is under way.
    void resetForTesting();

    KivoSDK_Heartbeat_Mgr(const KivoSDK_Heartbeat_Mgr&) = delete;
    KivoSDK_Heartbeat_Mgr& operator=(const KivoSDK_Heartbeat_Mgr&) = delete;

private:
    KivoSDK_Heartbeat_Mgr();
    void setServerHeaderUrlData();

    std::atomic<bool> o_isInit_{false};
    // o_serverHeaderDic: one probe per service, by service number; created with the manager and
    // never replaced (but by resetForTesting between tests), so reading them needs no lock.
    std::array<std::shared_ptr<KivoSDK_Heartbeat>, 4> probes_;
};
