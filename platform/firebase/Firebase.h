#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/foundation/CallJournal.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RecordList.h"

namespace kivo {

// A non-fatal exception for the crash reporter.
struct FIRExceptionModel {
    std::string name;
    std::string reason;
};

// What the client raises when it is misused.
class FirebaseException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Firebase client: configuration from the bundle's "GoogleService-Info.plist", analytics
// events, and the crash reporter's user id, custom keys, log lines and non-fatal exceptions. No
// call reports a result back. Any thread.
class FirebaseClient {
public:
    virtual ~FirebaseClient() = default;

    // The installed one; by default a SimulatedFirebase.
    static FirebaseClient& shared();
    // Makes client the shared one; the previous one stays alive.
    static void install(std::shared_ptr<FirebaseClient> client);

    virtual void setCrashlyticsCollectionEnabled(bool enabled) = 0;
    // Reads the bundle's property list itself; raises FirebaseException without one.
    virtual void configure() = 0;
    virtual void logEventWithName(const std::string& name, const Json& parameters) = 0;
    virtual void setUserID(const std::string& userId) = 0;
    virtual void setCustomKeysAndValues(const Json& keysAndValues) = 0;
    virtual void log(const std::string& line) = 0;
    virtual void recordExceptionModel(const FIRExceptionModel& exception) = 0;
};

// Sends nothing anywhere: keeps what it was given for tests to read. Tests may make the next
// analytics event raise. Every call is journaled.
class SimulatedFirebase : public FirebaseClient {
public:
    void setCrashlyticsCollectionEnabled(bool enabled) override;
    void configure() override;
    void logEventWithName(const std::string& name, const Json& parameters) override;
    void setUserID(const std::string& userId) override;
    void setCustomKeysAndValues(const Json& keysAndValues) override;
    void log(const std::string& line) override;
    void recordExceptionModel(const FIRExceptionModel& exception) override;

    struct Event {
        std::string name;
        Json parameters;
    };
    struct RecordedException {
        FIRExceptionModel exception;
        std::string userId;  // the crash reports' user id when it was recorded
    };

    // --- driver ---
    // The next analytics event raises FirebaseException with reason.
    void failNextEvent(std::string reason);

    bool isConfigured() const;
    bool crashlyticsCollectionEnabled() const;
    // "GOOGLE_APP_ID" of the property list read by configure.
    std::optional<std::string> googleAppId() const;
    std::vector<Event> events() const;
    std::string userId() const;
    Json customKeys() const;
    std::vector<std::string> logs() const;
    std::vector<RecordedException> exceptions() const;
    const CallJournal& journal() const { return journal_; }

private:
    mutable std::mutex mutex_;
    bool configured_ = false;
    bool collection_ = false;
    std::optional<std::string> googleAppId_;
    std::optional<std::string> failNextEvent_;
    RecordList<Event> events_;
    std::string userId_;
    Json customKeys_ = Json::object();
    RecordList<std::string> logs_;
    RecordList<RecordedException> exceptions_;
    CallJournal journal_{"Firebase"};
};

}  // namespace kivo
