/*
 * Records analytics and crash-report calls in memory. Each setter changes its fields under mutex_,
 * releases it, then writes a journal line, so when threads race the journal's order may differ
 * from the order of the changes. Getters take the same lock and return copies. Nothing here checks
 * configured_, so events and reports are accepted before configure.
 */
#include "platform/firebase/Firebase.h"

#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/InstalledService.h"
#include "platform/foundation/PropertyList.h"

namespace kivo {

FirebaseClient& FirebaseClient::shared() {
    return InstalledService<FirebaseClient>::global().getOr(
        [] { return std::make_shared<SimulatedFirebase>(); });
}

void FirebaseClient::install(std::shared_ptr<FirebaseClient> client) {
    InstalledService<FirebaseClient>::global().install(std::move(client));
}

void SimulatedFirebase::setCrashlyticsCollectionEnabled(bool enabled) {
    {
        std::lock_guard lock(mutex_);
        collection_ = enabled;
    }
    journal_.record("setCrashlyticsCollectionEnabled", enabled ? "1" : "0");
}

// Reads the file itself, not through Bundle::propertyList, so a repeated call sees the file as it
// is now and not a cached list. A failed call leaves the flag and id of an earlier successful one
// in place.
void SimulatedFirebase::configure() {
    std::optional<Json> plist;
    if (auto path = Bundle::pathForResource("GoogleService-Info", "plist"))
        plist = readPropertyListFile(*path);
    if (!plist || !plist->is_object()) {
        journal_.record("configure", "no GoogleService-Info.plist");
        throw FirebaseException("Could not locate configuration file: 'GoogleService-Info.plist'.");
    }
    // A missing or non-string id does not fail the call: the client still counts as configured,
    // and an id from an earlier call is cleared.
    std::optional<std::string> appId;
    if (auto it = plist->find("GOOGLE_APP_ID"); it != plist->end() && it->is_string())
        appId = it->get<std::string>();
    {
        std::lock_guard lock(mutex_);
        configured_ = true;
        googleAppId_ = appId;
    }
    journal_.record("configure", appId.value_or("(no GOOGLE_APP_ID)"));
}

void SimulatedFirebase::logEventWithName(const std::string& name, const Json& parameters) {
    std::optional<std::string> failure;
    {
        std::lock_guard lock(mutex_);
        // Swapping with an empty optional takes the reason and disarms it in one step under the
        // lock, so one armed failure hits exactly one event, even with several threads logging.
        failure.swap(failNextEvent_);
        if (!failure) events_.push_back({name, parameters});
    }
    // Journaled before the throw, so a refused event shows in the journal but not in events(). The
    // replace handler keeps invalid UTF-8 in a parameter from making dump throw.
    journal_.record("logEvent", name + " " + parameters.dump(-1, ' ', false, Json::error_handler_t::replace));
    if (failure) throw FirebaseException(*failure);
}

void SimulatedFirebase::setUserID(const std::string& userId) {
    {
        std::lock_guard lock(mutex_);
        userId_ = userId;
    }
    journal_.record("setUserID", userId);
}

void SimulatedFirebase::setCustomKeysAndValues(const Json& keysAndValues) {
    {
        std::lock_guard lock(mutex_);
        // Merges into the keys already held: {"a":1} followed by {"a":3,"b":2} leaves a=3, b=2.
        // Anything but an object changes nothing, yet is still journaled.
        if (keysAndValues.is_object()) {
            for (auto it = keysAndValues.begin(); it != keysAndValues.end(); ++it)
                customKeys_[it.key()] = it.value();
        }
    }
    journal_.record("setCustomKeysAndValues",
                    keysAndValues.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void SimulatedFirebase::log(const std::string& line) {
    {
        std::lock_guard lock(mutex_);
        logs_.push_back(line);
    }
    journal_.record("log", line);
}

void SimulatedFirebase::recordExceptionModel(const FIRExceptionModel& exception) {
    std::string user;
    {
        std::lock_guard lock(mutex_);
        exceptions_.push_back({exception, userId_});
        // Copied under the same lock as the stored record, so both name the same user even if
        // setUserID runs meanwhile.
        user = userId_;
    }
    journal_.record("recordExceptionModel", exception.name + " " + exception.reason + " user " + user);
}

// Holds one reason: a second call before the next event replaces the first. An empty reason still
// arms the failure.
void SimulatedFirebase::failNextEvent(std::string reason) {
    std::lock_guard lock(mutex_);
    failNextEvent_ = std::move(reason);
}

bool SimulatedFirebase::isConfigured() const {
    std::lock_guard lock(mutex_);
    return configured_;
}

bool SimulatedFirebase::crashlyticsCollectionEnabled() const {
    std::lock_guard lock(mutex_);
    return collection_;
}

// Empty both before configure and when the list had no usable id; isConfigured tells the two
// apart.
std::optional<std::string> SimulatedFirebase::googleAppId() const {
    std::lock_guard lock(mutex_);
    return googleAppId_;
}

std::vector<SimulatedFirebase::Event> SimulatedFirebase::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::string SimulatedFirebase::userId() const {
    std::lock_guard lock(mutex_);
    return userId_;
}

Json SimulatedFirebase::customKeys() const {
    std::lock_guard lock(mutex_);
    return customKeys_;
}

std::vector<std::string> SimulatedFirebase::logs() const {
    std::lock_guard lock(mutex_);
    return logs_;
}

std::vector<SimulatedFirebase::RecordedException> SimulatedFirebase::exceptions() const {
    std::lock_guard lock(mutex_);
    return exceptions_;
}

}  // namespace kivo
