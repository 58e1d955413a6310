#include "tools/sandbox/SandboxServer.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "tools/sandbox/FormCodec.h"
#include "tools/sandbox/SignatureCheck.h"

namespace kivo::sandbox {
namespace {

constexpr int kMissingSign = 10020;
constexpr int kBadSign = 10021;
constexpr int kSignTimeOut = 10022;
constexpr int kUnknownApp = 10023;
constexpr int kUnknownPath = 404;

// Client data may hold bytes that are not UTF-8; they are written as U+FFFD rather than throwing.
std::string dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

int localPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// Every connection accepted on port is shut down, never closed: the server's threads own them and
// close them once they see it end.
void shutDownConnections(int port) {
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return;
    while (const dirent* entry = readdir(fds)) {
        int fd = 0;
        const char* end = entry->d_name + std::strlen(entry->d_name);
        if (std::from_chars(entry->d_name, end, fd).ptr != end || fd == dirfd(fds)) continue;
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode) || localPort(fd) != port) continue;
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        // The listening socket has no peer.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) shutdown(fd, SHUT_RDWR);
    }
    closedir(fds);
}

std::string fieldText(const Json& f, const char* key) {
    auto it = f.find(key);
    return it != f.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<int64_t> parseInteger(const std::string& text) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int64_t> integerMember(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number()) return std::nullopt;
    return it->is_number_float() ? int64_t(it->get<double>()) : it->get<int64_t>();
}

void sendJson(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(dump(body), "application/json; charset=utf-8");
}

std::string queryOf(const httplib::Request& req) {
    size_t q = req.target.find('?');
    return q == std::string::npos ? "" : req.target.substr(q + 1);
}

}  // namespace

int64_t SandboxClock::now() const {
    std::lock_guard lock(mutex_);
    if (pinned_) return *pinned_;
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(since).count() + offset_;
}

void SandboxClock::pin(int64_t unixTime) {
    std::lock_guard lock(mutex_);
    pinned_ = unixTime;
}

void SandboxClock::shift(int64_t offset) {
    std::lock_guard lock(mutex_);
    pinned_.reset();
    offset_ = offset;
}

void SandboxClock::reset() {
    shift(0);
}

Json SandboxClock::describe() const {
    bool pinned;
    int64_t offset;
    {
        std::lock_guard lock(mutex_);
        pinned = pinned_.has_value();
        offset = offset_;
    }
    return {{"now", now()}, {"pinned", pinned}, {"offset", pinned ? 0 : offset}};
}

SandboxServer::SandboxServer(SandboxConfig config, ServerOptions options)
    : config_(std::move(config)), options_(options) {
    http_.set_keep_alive_max_count(1000);
    // Headers and body go out in separate writes; without this each answer waits for the
    // client's delayed acknowledgement.
    http_.set_tcp_nodelay(true);
    http_.set_payload_max_length(kPayloadLimit);
    routeControl();
    http_.Get(R"(.*)",
              [this](const httplib::Request& req, httplib::Response& res) { serveApi(req, "", res); });
    // The HTTP library refuses url-encoded forms past a small limit of its own when it reads the
    // body itself; read here, a form is limited by the payload limit alone.
    http_.Post(R"((?!/__sandbox/).*)", [this](const httplib::Request& req, httplib::Response& res,
                                              const httplib::ContentReader& reader) {
        std::string body;
        const bool read = reader([&body](const char* data, size_t length) {
            body.append(data, length);
            return body.size() <= kPayloadLimit;
        });
        if (!read) {
            if (res.status < 400) res.status = body.size() > kPayloadLimit ? 413 : 400;
            refuse(req, res,
                   res.status == 413 ? "body over the " + std::to_string(kPayloadLimit) + "-byte limit"
                                     : "body could not be read");
            return;
        }
        serveApi(req, body, res);
    });
    // Whatever the HTTP library refuses before any route (a request it cannot parse, a body past
    // the limit) is answered in the backend's JSON too, and logged.
    http_.set_error_handler(
        httplib::Server::HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
            if (!req.matches.empty() || !res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            refuse(req, res, res.status == 413 ? "body over the limit" : "request refused");
            return httplib::Server::HandlerResponse::Handled;
        }));
}

void SandboxServer::refuse(const httplib::Request& req, httplib::Response& res,
                           const std::string& why) const {
    std::fprintf(stderr, "kivo-sandbox: %s %s -> refused %d: %s\n", req.method.c_str(), req.path.c_str(),
                 res.status, why.c_str());
    Json body = {{"code", res.status},
                 {"msg", res.status == 413 ? "请求内容过大" : "请求无法处理"},
                 {"result", Json::object()},
                 {"timestamp", clock_.now()}};
    res.set_content(dump(body), "application/json; charset=utf-8");
}

int SandboxServer::bind(const std::string& host, int port) {
    if (port == 0) {
        port_ = http_.bind_to_any_port(host);
    } else {
        port_ = http_.bind_to_port(host, port) ? port : -1;
    }
    return port_;
}

bool SandboxServer::listen() {
    return http_.listen_after_bind();
}

void SandboxServer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    released_.notify_all();
    http_.stop();
    // Otherwise each thread waits out its connection's keep-alive time for a next request.
    if (port_ > 0) shutDownConnections(port_);
}

bool SandboxServer::waitForRelease() {
    std::unique_lock lock(mutex_);
    uint64_t ticket = releases_;
    ++held_;
    released_.notify_all();
    released_.wait(lock, [&] { return stopping_ || releases_ != ticket; });
    return !stopping_;
}

SandboxServer::Verdict SandboxServer::checkSignature(const ApiPath& api, const Json& fields,
                                                     int64_t now) const {
    std::string sign = fieldText(fields, "sign");
    std::string appId = fieldText(fields, "app_id");
    std::string stamp = fieldText(fields, "timestamp");
    if (sign.empty() || appId.empty() || stamp.empty()) return {kMissingSign, "缺少签名参数", "missing"};

    bool knownApp = false;
    bool signedWell = false;
    for (SignKind kind : signKindsFor(api)) {
        const AppIdentity& identity = kind == SignKind::Trace  ? config_.trace
                                      : kind == SignKind::Tool ? config_.tool
                                                               : config_.login;
        if (identity.appId.empty() || identity.appId != appId) continue;
        knownApp = true;
        if (expectedSign(fields, kind, identity.secret, config_.signPrefix) == sign) {
            signedWell = true;
            break;
        }
    }
    if (!knownApp) return {kUnknownApp, "应用不存在", "unknown_app"};
    if (!signedWell) return {kBadSign, "签名错误", "bad"};
    auto stamped = parseInteger(stamp);
    if (!stamped || *stamped < now - options_.timeWindow || *stamped > now + options_.timeWindow) {
        return {kSignTimeOut, "签名超时", "ok"};
    }
    return {200, "", "ok"};
}

void SandboxServer::serveApi(const httplib::Request& req, const std::string& body, httplib::Response& res) {
    int64_t now = clock_.now();
    const std::string query = req.method == "POST" ? std::string() : queryOf(req);
    Json fields = parseForm(req.method == "POST" ? std::string_view(body) : std::string_view(query));
    const ApiPath* api = findApi(req.path);

    Verdict verdict;
    if (!api) {
        verdict = {kUnknownPath, "接口不存在", "unsigned"};
    } else if (api->index == 0 && req.method == "GET") {
        verdict = {200, "", "unsigned"};  // the server-clock fetch is a bare GET
    } else {
        verdict = checkSignature(*api, fields, now);
    }

    std::optional<Script> script = takeScript(req.path);
    if (script && script->hold) {
        log(req.method, req.path, "held");
        if (!waitForRelease()) {
            res.status = 503;
            return;
        }
        // A hold without an answer of its own is answered as the backend would.
        if (script->body.empty() && !script->drop) script.reset();
    }
    if (script) {
        record(req, body, fields, nullptr, script->status, verdict.signature, true);
        log(req.method, req.path,
            script->drop ? "scripted drop" : "scripted " + std::to_string(script->status));
        if (script->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(script->delayMs));
        if (script->drop) {
            // Promises a body and closes the connection instead: the client sees a transport failure.
            res.set_content_provider(64, "application/json",
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        bool isJson = !Json::parse(script->body, nullptr, false).is_discarded();
        res.status = script->status;
        res.set_content(script->body,
                        isJson ? "application/json; charset=utf-8" : "text/html; charset=utf-8");
        return;
    }

    Reply reply;
    if (verdict.code != 200) {
        reply = Reply{verdict.code, verdict.msg, Json::object()};
    } else {
        reply = state_.handle(*api, fields, RequestInfo{req.remote_addr, now});
    }
    int status = api ? 200 : 404;
    record(req, body, fields, reply.code, status, verdict.signature, false);
    log(req.method, req.path, std::to_string(reply.code));
    res.status = status;
    writeReply(res, reply, now);
}

void SandboxServer::writeReply(httplib::Response& res, const Reply& reply, int64_t now) const {
    Json body = {{"code", reply.code}, {"msg", reply.msg}, {"result", reply.result}, {"timestamp", now}};
    res.set_content(dump(body), "application/json; charset=utf-8");
}

std::optional<SandboxServer::Script> SandboxServer::takeScript(const std::string& path) {
    std::lock_guard lock(mutex_);
    for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
        if (it->path != path) continue;
        Script script = *it;
        if (it->times > 0 && --it->times == 0) scripts_.erase(it);
        return script;
    }
    return std::nullopt;
}

void SandboxServer::record(const httplib::Request& req, const std::string& body, const Json& fields,
                           const Json& code, int status, const std::string& signature, bool scripted) {
    std::lock_guard lock(mutex_);
    records_.push_back({{"seq", ++seq_},
                        {"method", req.method},
                        {"path", req.path},
                        {"remotePort", req.remote_port},
                        {"contentType", req.get_header_value("Content-Type")},
                        {"body", body},
                        {"fields", fields},
                        {"code", code},
                        {"status", status},
                        {"signature", signature},
                        {"scripted", scripted}});
    while (records_.size() > options_.maxRecords) records_.pop_front();
}

void SandboxServer::log(const std::string& method, const std::string& path,
                        const std::string& outcome) const {
    if (!options_.logRequests) return;
    std::fprintf(stderr, "kivo-sandbox: %s %s -> %s\n", method.c_str(), path.c_str(), outcome.c_str());
}

Json SandboxServer::requests(const std::string& path, bool clear) {
    std::lock_guard lock(mutex_);
    Json out = Json::array();
    for (const Json& entry : records_) {
        if (path.empty() || entry["path"] == path) out.push_back(entry);
    }
    if (clear) records_.clear();
    return out;
}

bool SandboxServer::addScript(const Json& body, std::string* error) {
    if (!body.is_object() || !body.contains("path") || !body["path"].is_string()) {
        *error = "a script needs a \"path\" text";
        return false;
    }
    Script script;
    script.path = body["path"].get<std::string>();
    script.status = int(integerMember(body, "code").value_or(200));
    script.delayMs = integerMember(body, "delayMs").value_or(0);
    script.times = integerMember(body, "times").value_or(1);
    if (auto it = body.find("body"); it != body.end() && !it->is_null()) {
        script.body = it->is_string() ? it->get<std::string>() : dump(*it);
    }
    if (auto it = body.find("drop"); it != body.end() && it->is_boolean()) script.drop = it->get<bool>();
    if (auto it = body.find("hold"); it != body.end() && it->is_boolean()) script.hold = it->get<bool>();
    if (script.status < 100 || script.status > 599) {
        *error = "\"code\" is the HTTP status, 100 to 599";
        return false;
    }
    std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(script));
    return true;
}

Json SandboxServer::pendingScripts() const {
    std::lock_guard lock(mutex_);
    Json out = Json::array();
    for (const Script& s : scripts_) {
        out.push_back({{"path", s.path},
                       {"code", s.status},
                       {"body", s.body},
                       {"delayMs", s.delayMs},
                       {"times", s.times},
                       {"drop", s.drop},
                       {"hold", s.hold}});
    }
    return out;
}

void SandboxServer::routeControl() {
    using httplib::Request;
    using httplib::Response;
    auto jsonBody = [](const Request& req) { return Json::parse(req.body, nullptr, false); };

    http_.Get("/__sandbox/requests", [this](const Request& req, Response& res) {
        bool clear = req.has_param("clear") && req.get_param_value("clear") != "0";
        std::string path = req.has_param("path") ? req.get_param_value("path") : "";
        sendJson(res, 200, requests(path, clear));
    });
    http_.Delete("/__sandbox/requests", [this](const Request&, Response& res) {
        requests("", true);
        sendJson(res, 200, {{"ok", true}});
    });

    http_.Post("/__sandbox/script", [this, jsonBody](const Request& req, Response& res) {
        std::string error;
        if (!addScript(jsonBody(req), &error)) return sendJson(res, 400, {{"ok", false}, {"error", error}});
        sendJson(res, 200, {{"ok", true}, {"pending", pendingScripts().size()}});
    });
    http_.Get("/__sandbox/script",
              [this](const Request&, Response& res) { sendJson(res, 200, pendingScripts()); });
    http_.Delete("/__sandbox/script", [this](const Request&, Response& res) {
        {
            std::lock_guard lock(mutex_);
            scripts_.clear();
        }
        sendJson(res, 200, {{"ok", true}});
    });

    // Lets every held request go, once at least "atLeast" (default 1) are held or 10 s have passed.
    http_.Post("/__sandbox/release", [this, jsonBody](const Request& req, Response& res) {
        Json body = jsonBody(req);
        size_t atLeast = size_t(std::max<int64_t>(
            0, integerMember(body.is_object() ? body : Json::object(), "atLeast").value_or(1)));
        size_t released = 0;
        {
            std::unique_lock lock(mutex_);
            released_.wait_for(lock, std::chrono::seconds(10), [&] { return stopping_ || held_ >= atLeast; });
            released = held_;
            held_ = 0;
            ++releases_;
        }
        released_.notify_all();
        sendJson(res, 200, {{"ok", true}, {"released", released}});
    });

    // How many requests wait for a release now, without letting them go.
    http_.Get("/__sandbox/held", [this](const Request&, Response& res) {
        size_t held;
        {
            std::lock_guard lock(mutex_);
            held = held_;
        }
        sendJson(res, 200, {{"held", held}});
    });

    http_.Get("/__sandbox/time",
              [this](const Request&, Response& res) { sendJson(res, 200, clock_.describe()); });
    http_.Post("/__sandbox/time", [this, jsonBody](const Request& req, Response& res) {
        Json body = jsonBody(req);
        if (!body.is_object()) body = Json::object();
        if (auto now = integerMember(body, "now")) {
            clock_.pin(*now);
        } else {
            clock_.shift(integerMember(body, "offset").value_or(0));
        }
        sendJson(res, 200, clock_.describe());
    });

    http_.Get("/__sandbox/state",
              [this](const Request&, Response& res) { sendJson(res, 200, state_.snapshot()); });
    http_.Post("/__sandbox/catalogue", [this, jsonBody](const Request& req, Response& res) {
        Json body = jsonBody(req);
        auto list = [&](const char* key) -> std::optional<Json> {
            if (!body.is_object() || !body.contains(key)) return std::nullopt;
            return body[key];
        };
        if (!state_.setCatalogue(list("product"), list("sub_product"))) {
            return sendJson(
                res, 400, {{"ok", false}, {"error", "\"product\" and \"sub_product\" are lists of objects"}});
        }
        sendJson(res, 200, {{"ok", true}});
    });
    http_.Post("/__sandbox/reset", [this](const Request&, Response& res) {
        state_.reset();
        clock_.reset();
        {
            std::lock_guard lock(mutex_);
            records_.clear();
            scripts_.clear();
            held_ = 0;
            ++releases_;
        }
        released_.notify_all();
        sendJson(res, 200, {{"ok", true}});
    });

    auto unknown = [](const Request&, Response& res) {
        sendJson(res, 404, {{"ok", false}, {"error", "unknown control endpoint"}});
    };
    http_.Get(R"(/__sandbox/.*)", unknown);
    http_.Post(R"(/__sandbox/.*)", unknown);
    http_.Delete(R"(/__sandbox/.*)", unknown);
}

}  // namespace kivo::sandbox
