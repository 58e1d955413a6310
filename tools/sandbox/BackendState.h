#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "tools/sandbox/ApiTable.h"

namespace kivo::sandbox {

// One answer of the backend: the envelope's "code", "msg" and "result".
struct Reply {
    int code = 200;
    std::string msg = "success";
    Json result = Json::object();
};

// What a handler knows besides the form fields.
struct RequestInfo {
    std::string remoteAddr;
    int64_t now = 0;  // the backend's clock, Unix seconds
};

// The backend's data, in memory: provider accounts with their account tokens, users with session
// tokens and bound accounts, deletion requests, SMS and image codes, the product catalogues,
// orders and their verification, and the trace reports. Every member is safe from any thread.
class BackendState {
public:
    BackendState();

    // Answers one request whose signature has already been accepted.
    Reply handle(const ApiPath& api, const Json& fields, const RequestInfo& info);

    // Everything held, for tests and for a look during development (no secrets are held).
    Json snapshot() const;
    void reset();
    // Replaces the product lists; an absent list stays as it is. False when a list is not an array
    // of objects, and nothing is changed then.
    bool setCatalogue(const std::optional<Json>& products, const std::optional<Json>& subProducts);

    // The SMS code every send hands out, so a scripted session can log in by phone.
    static constexpr const char* kSmsCode = "123456";

private:
    struct Account {
        std::string provider;
        std::string openId;
        std::string userId;  // "" until a user login binds it
        int64_t created = 0;
    };
    struct User {
        std::string userId;
        int64_t created = 0;
        std::vector<std::string> accounts;  // account keys, in bind order
        std::map<std::string, int64_t> bindTimes;
        int delStatus = 0;  // 1 while a deletion request waits out its grace period
        int64_t delTime = 0;
    };
    struct Session {
        std::string userId;
        int64_t expires = 0;
    };
    struct Code {
        std::string code;
        int64_t expires = 0;
    };
    struct Order {
        std::string orderId;
        bool subscription = false;
        Json product;
        std::string extension;
        std::string status = "created";
        int64_t created = 0;
        int64_t paidAt = 0;
        int64_t expireTime = 0;
        std::string payment;
        std::string paymentCode;
        std::string payState;
        int verifyCount = 0;  // accepted verifications, repeats included
        Json params = Json::object();
    };
    struct ProviderRule;

    Reply heartbeat(const ApiPath& api, const RequestInfo& info) const;
    Reply clientIp(const RequestInfo& info) const;
    Reply translate(const Json& f) const;
    Reply accountLogin(const ProviderRule& rule, const Json& f, const RequestInfo& info);
    Reply mobileIdentity(const Json& f, const RequestInfo& info, std::string* openId);
    Reply userLogin(const Json& f, const RequestInfo& info);
    Reply autoLogin(const Json& f, const RequestInfo& info);
    Reply verifyToken(const Json& f, const RequestInfo& info);
    Reply bind(const Json& f, const RequestInfo& info, bool bind);
    Reply deleteUser(const Json& f, const RequestInfo& info);
    Reply cancelDelete(const Json& f, const RequestInfo& info);
    Reply serviceLogin(const Json& f, const RequestInfo& info);
    Reply sendSmsCode(const Json& f, const RequestInfo& info);
    Reply imageCode(const RequestInfo& info);
    Reply productList(bool subscription) const;
    Reply createOrder(const Json& f, const RequestInfo& info, bool subscription);
    Reply verifyOrder(const Json& f, const RequestInfo& info, bool subscription);
    Reply verifyRestore(const Json& f) const;
    Reply traceReport(const ApiPath& api, const Json& f, const RequestInfo& info);

    // The user of a live session token, or nothing (reply then holds the refusal).
    User* sessionUser(const Json& f, const RequestInfo& info, Reply* reply);
    std::string issueSession(const std::string& userId, int64_t now);
    Json userResult(const User& user, const std::string& token, bool isNew, const Json& f) const;
    Json bindData(const User& user, const std::string& type) const;
    const Json* findProduct(const Json& f, bool subscription) const;
    void expireDeletions(int64_t now);
    std::string randomHex(size_t digits);

    mutable std::mutex mutex_;
    std::mt19937_64 rng_;
    std::map<std::string, Account> accounts_;           // "provider:openId" -> account
    std::map<std::string, std::string> accountTokens_;  // account token -> account key
    std::map<std::string, User> users_;
    std::map<std::string, Session> sessions_;
    std::map<std::string, Code> smsCodes_;    // phone number -> code
    std::map<std::string, Code> imageCodes_;  // image key -> code
    std::map<std::string, Order> orders_;
    Json products_;
    Json subProducts_;
    std::deque<Json> traces_;
    std::map<std::string, int64_t> traceCounts_;
    int64_t nextUserId_ = 100001;
    int64_t orderSeq_ = 0;
    int64_t deletedUsers_ = 0;
};

}  // namespace kivo::sandbox
