/*
 * Forwards the payment queue's calls to an installed store service and supplies a simulated store
 * as the fallback. The simulated store keeps the queue, receipt entries and held requests in
 * memory under mutex_, and mirrors what must survive a restart in a JSON queue file and a receipt
 * file. A payment is queued, announced, settled in a delivered task, saved, announced again, and
 * leaves the queue when the app finishes it. Callbacks to observers and request delegates go
 * through one replaceable deliverer. Saving takes saveMutex_ first and mutex_ second, so neither a
 * save nor a delivery may be started while mutex_ is held.
 */
#include "platform/storekit/StoreKit.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/ucurr.h>
#include <unicode/unistr.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/InstalledService.h"
#include "platform/foundation/JsonReader.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/uikit/UIApplication.h"

namespace kivo {

// --- SKLocale ---

std::string SKLocale::currencyCode() const {
    // Room for a three-letter code and its terminator. An ICU failure or any other length gives an
    // empty string, which currencySymbol takes as "no currency".
    UErrorCode status = U_ZERO_ERROR;
    UChar code[4] = {};
    int32_t n = ucurr_forLocale(identifier_.c_str(), code, 4, &status);
    if (U_FAILURE(status) || n != 3) return "";
    std::string out;
    icu::UnicodeString(code, n).toUTF8String(out);
    return out;
}

std::string SKLocale::currencySymbol() const {
    // Checked first because ICU's symbols for a locale without a currency still hold a generic
    // currency sign, which would pass for a real one.
    if (currencyCode().empty()) return "";
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(icu::Locale::createCanonical(identifier_.c_str()), status);
    if (U_FAILURE(status)) return "";
    std::string out;
    symbols.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol).toUTF8String(out);
    return out;
}

std::string SKLocale::countryCode() const {
    // Gives "US" for "en_US@currency=USD", and an empty string for an identifier without a region.
    return icu::Locale::createCanonical(identifier_.c_str()).getCountry();
}

std::string SKError::description() const {
    // A domain D with code 2 and the text "Declined" reads: Error Domain=D Code=2 "Declined".
    return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + localizedDescription + "\"";
}

// --- SKProductsRequest ---

std::shared_ptr<SKProductsRequest> SKProductsRequest::initWithProductIdentifiers(
    std::set<std::string> identifiers) {
    // The request has to live in a shared_ptr, because start() and both deliver methods call
    // shared_from_this().
    return std::make_shared<SKProductsRequest>(std::move(identifiers));
}

void SKProductsRequest::setDelegate(SKProductsRequestDelegate* delegate) {
    // The request stores a plain pointer and does not own the delegate. The lock lets the delegate
    // be changed on one thread while a delivery reads it on another.
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}

SKProductsRequestDelegate* SKProductsRequest::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_;
}

void SKProductsRequest::start() {
    // The request hands a shared pointer to itself to the store, which keeps it alive until the
    // answer is delivered even if the caller lets go of it.
    StoreKitService::shared().startProductsRequest(shared_from_this());
}

void SKProductsRequest::deliverResponse(const SKProductsResponse& response) {
    // The delegate is looked up at delivery, not at start(), so one cleared in between hears
    // nothing. delegate() has released the lock by the time of the call, so the callback may call
    // setDelegate itself.
    if (auto* d = delegate()) d->productsRequest_didReceiveResponse(shared_from_this(), response);
}

void SKProductsRequest::deliverError(const SKError& error) {
    if (auto* d = delegate()) d->request_didFailWithError(shared_from_this(), error);
}

// --- SKPaymentTransaction ---

SKPayment SKPaymentTransaction::payment() const {
    // Like the other getters here, this returns a copy made under the lock. Each field is
    // consistent in itself, but two getter calls in a row may straddle a change made on another
    // thread.
    std::lock_guard lock(mutex_);
    return payment_;
}
SKPaymentTransactionState SKPaymentTransaction::transactionState() const {
    std::lock_guard lock(mutex_);
    return state_;
}
std::optional<std::string> SKPaymentTransaction::transactionIdentifier() const {
    std::lock_guard lock(mutex_);
    return id_;
}
std::shared_ptr<SKPaymentTransaction> SKPaymentTransaction::originalTransaction() const {
    std::lock_guard lock(mutex_);
    return original_;
}
std::optional<SKError> SKPaymentTransaction::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}
std::optional<std::string> SKPaymentTransaction::transactionReceipt() const {
    std::lock_guard lock(mutex_);
    return receipt_;
}
void SKPaymentTransaction::setState(SKPaymentTransactionState state) {
    // Each setter locks for itself, so a series of them is not one atomic change. The store makes
    // its whole series before it notifies the observers.
    std::lock_guard lock(mutex_);
    state_ = state;
}
void SKPaymentTransaction::setTransactionIdentifier(std::optional<std::string> id) {
    std::lock_guard lock(mutex_);
    id_ = std::move(id);
}
void SKPaymentTransaction::setOriginalTransaction(std::shared_ptr<SKPaymentTransaction> original) {
    std::lock_guard lock(mutex_);
    original_ = std::move(original);
}
void SKPaymentTransaction::setError(std::optional<SKError> error) {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
}
void SKPaymentTransaction::setTransactionReceipt(std::optional<std::string> receipt) {
    std::lock_guard lock(mutex_);
    receipt_ = std::move(receipt);
}

// --- the installed store and the default queue ---

StoreKitService& StoreKitService::shared() {
    // The lambda gives the fallback store; a store passed to install() is meant to stand in its
    // place.
    return InstalledService<StoreKitService>::global().getOr(
        [] { return std::make_shared<SimulatedStore>(); });
}

void StoreKitService::install(std::shared_ptr<StoreKitService> store) {
    InstalledService<StoreKitService>::global().install(std::move(store));
}

SKPaymentQueue& SKPaymentQueue::defaultQueue() {
    // The queue object is just a stable identity to hand to observers. Its methods look the
    // service up again on each call, so they hold on to no particular store.
    static SKPaymentQueue queue;
    return queue;
}
bool SKPaymentQueue::canMakePayments() {
    return StoreKitService::shared().canMakePayments();
}
void SKPaymentQueue::addTransactionObserver(SKPaymentTransactionObserver* observer) {
    StoreKitService::shared().addTransactionObserver(observer);
}
void SKPaymentQueue::removeTransactionObserver(SKPaymentTransactionObserver* observer) {
    StoreKitService::shared().removeTransactionObserver(observer);
}
void SKPaymentQueue::addPayment(const SKPayment& payment) {
    StoreKitService::shared().addPayment(payment);
}
void SKPaymentQueue::finishTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction) {
    StoreKitService::shared().finishTransaction(transaction);
}
void SKPaymentQueue::restoreCompletedTransactions() {
    StoreKitService::shared().restoreCompletedTransactions();
}
SKTransactionList SKPaymentQueue::transactions() {
    return StoreKitService::shared().transactions();
}

std::string appStoreReceiptURL() {
    // A plain file path despite the name, with no URL scheme. storeReceipt, writeReceipt and
    // removeReceipt all work on this same file.
    return AppEnvironment::homePath() + "/StoreKit/receipt";
}

// --- SimulatedStore ---

namespace {

std::string textIn(const Json& dict, const char* key) {
    auto it = dict.find(key);
    // A missing key and a value of another type both come back as an empty string. Where the
    // difference matters, optionalText is used instead.
    if (it == dict.end() || !it->is_string()) return "";
    return it->get<std::string>();
}

}  // namespace

SimulatedStore::Deliverer SimulatedStore::onMainQueue() {
    // The task is queued, so a store call can return before its observers hear of the result.
    return [](std::function<void()> task) { MainQueue::shared().async(std::move(task)); };
}

SimulatedStore::Deliverer SimulatedStore::immediately() {
    // The task runs inside the call that delivers it, so observers are called before that store
    // call returns. This is why the store must hold no lock when it delivers.
    return [](std::function<void()> task) { task(); };
}

SimulatedStore::Deliverer SimulatedStore::onThread(std::string name) {
    // The lambda shares ownership of the work queue, which therefore lives as long as any copy of
    // the deliverer does.
    auto queue = std::make_shared<WorkQueue>(std::move(name), 1);
    return [queue](std::function<void()> task) { queue->async(std::move(task)); };
}

SimulatedStore::PaymentOutcome SimulatedStore::PaymentOutcome::cancelled() {
    // The error's domain is left at SKError's own default; the code is what tells a cancelled
    // payment from another failure.
    PaymentOutcome o;
    o.kind = Failed;
    o.error.code = SKError::PaymentCancelled;
    o.error.localizedDescription = "Cannot connect to iTunes Store";
    return o;
}

SimulatedStore::PaymentOutcome SimulatedStore::PaymentOutcome::failed(int64_t code, std::string description) {
    PaymentOutcome o;
    o.kind = Failed;
    o.error.code = code;
    o.error.localizedDescription = std::move(description);
    return o;
}

SimulatedStore::SimulatedStore() : deliverer_(onMainQueue()) {
    loadBundleCatalogue();
    // "approved:3" sets the point "approved" and the count 3. Without a colon the count is 1, and
    // a count of 0 or one that is not a number is raised to 1.
    if (const char* kill = std::getenv("KIVO_SIMULATED_STORE_KILL"); kill && *kill) {
        const std::string hook = kill;  // "<point>[:n]"
        const size_t colon = hook.find(':');
        killPoint_ = hook.substr(0, colon);
        killAfter_ = colon == std::string::npos ? 1 : std::max(1, std::atoi(hook.c_str() + colon + 1));
    }
    // Loaded before any observer can register, so that the first one finds the transactions of the
    // earlier run already in queue_.
    loadQueue();
    // What a full disk kept from the queue file is written before the app is suspended or ends.
    for (const std::string* name :
         {&UIApplicationDidEnterBackgroundNotification, &UIApplicationWillTerminateNotification})
        NotificationCenter::defaultCenter().addObserver(this, *name,
                                                        [this](const Notification&) { flushUnwritten(); });
}

std::string SimulatedStore::queueFilePath() {
    return AppEnvironment::homePath() + "/StoreKit/PaymentQueue.json";
}

Json SimulatedStore::approvedPayments() {
    // Reads the file and not approved_, so it shows what a save has really put on disk. A missing,
    // unreadable or malformed file gives an empty array.
    FileRead read = readFile(queueFilePath());
    if (read.status != FileRead::Status::Read) return Json::array();
    Json saved = readJson(read.contents).value_or(Json());
    if (!saved.is_object() || !saved.contains("approved") || !saved["approved"].is_array())
        return Json::array();
    return saved["approved"];
}

void SimulatedStore::killPoint(const char* point) {
    // killPoint_ is set in the constructor alone, so it can be read here without the lock. Points
    // other than the chosen one are not even counted.
    if (killPoint_.empty() || killPoint_ != point) return;
    int reached;
    {
        std::lock_guard lock(mutex_);
        reached = ++pointsReached_[point];
    }
    // Compared for equality, so with "payment:2" the first arrival goes on and the second ends the
    // process. SIGKILL cannot be caught: no destructor and no flush runs, and the next start finds
    // just what had reached the disk.
    if (reached != killAfter_) return;
    Console::log(std::string("SimulatedStore: killed at \"") + point + "\"");
    ::kill(::getpid(), SIGKILL);
}

namespace {

Json savedTransaction(const SKPaymentTransaction& t) {
    // Called by saveQueue while the store's mutex_ is held; the getters then take the
    // transaction's own lock. A transaction never calls back into the store, so this order cannot
    // turn round.
    const SKPayment payment = t.payment();
    Json out = {{"product_id", payment.productIdentifier},
                {"quantity", payment.quantity},
                {"state", static_cast<int>(t.transactionState())}};
    // Optional fields are left out when unset, so that loadedTransaction reads them back as unset
    // and not as empty strings.
    if (payment.applicationUsername) out["user"] = *payment.applicationUsername;
    if (auto id = t.transactionIdentifier()) out["id"] = *id;
    if (auto receipt = t.transactionReceipt()) out["receipt"] = *receipt;
    if (auto original = t.originalTransaction()) {
        if (auto id = original->transactionIdentifier()) out["original_id"] = *id;
    }
    if (auto error = t.error()) {
        out["error"] = {
            {"domain", error->domain}, {"code", error->code}, {"description", error->localizedDescription}};
    }
    return out;
}

std::optional<std::string> optionalText(const Json& dict, const char* key) {
    auto it = dict.find(key);
    // Keeps "not there" apart from an empty string, unlike textIn.
    if (it == dict.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::shared_ptr<SKPaymentTransaction> loadedTransaction(const Json& saved) {
    // A field that is missing or of the wrong type gets a default and does not reject the entry,
    // so one bad field does not lose a whole transaction.
    const std::string product = optionalText(saved, "product_id").value_or("");
    int64_t quantity = 1;
    if (auto it = saved.find("quantity"); it != saved.end() && it->is_number_integer())
        quantity = it->get<int64_t>();
    auto t =
        std::make_shared<SKPaymentTransaction>(SKPayment{product, optionalText(saved, "user"), quantity});
    int state = SKPaymentTransactionStatePurchasing;
    if (auto it = saved.find("state"); it != saved.end() && it->is_number_integer()) state = it->get<int>();
    // The check relies on Purchasing being the lowest and Deferred the highest enumerator; a new
    // state outside that range would be read back as Purchasing. A transaction in that state is
    // settled when the first observer registers.
    if (state < SKPaymentTransactionStatePurchasing || state > SKPaymentTransactionStateDeferred)
        state = SKPaymentTransactionStatePurchasing;
    t->setState(static_cast<SKPaymentTransactionState>(state));
    t->setTransactionIdentifier(optionalText(saved, "id"));
    t->setTransactionReceipt(optionalText(saved, "receipt"));
    if (auto original = optionalText(saved, "original_id")) {
        auto o = std::make_shared<SKPaymentTransaction>(SKPayment{product, {}, 1});
        o->setTransactionIdentifier(original);
        o->setState(SKPaymentTransactionStatePurchased);
        t->setOriginalTransaction(o);
    }
    if (auto it = saved.find("error"); it != saved.end() && it->is_object()) {
        SKError error;
        // An error object with missing parts still marks the transaction as having an error, with
        // the store's own domain filled in.
        error.domain = optionalText(*it, "domain").value_or(SKError::kDomain);
        if (auto c = it->find("code"); c != it->end() && c->is_number_integer())
            error.code = c->get<int64_t>();
        error.localizedDescription = optionalText(*it, "description").value_or("");
        t->setError(error);
    }
    return t;
}

std::string_view trimmed(std::string_view text) {
    // Takes the separating comma off the end of an entry, so that "}," can be parsed on its own as
    // "}" closing its object. Commas further inside the text stay.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == ','))
        text.remove_suffix(1);
    return text;
}

// The whole entries of a damaged queue file as saveQueue writes it: one space per level, so every
// top-level member starts one space in and every entry of a top-level list or dictionary two
// spaces in. Each entry is parsed on its own; one that does not parse, or is cut off, is left out.
Json salvagedQueue(std::string_view text, size_t& kept) {
    Json out = Json::object();
    std::string key;
    bool inList = false, inDict = false;
    std::string entry;
    bool gathering = false;
    auto keep = [&](std::string_view chunk) {
        chunk = trimmed(chunk);
        // A dictionary entry such as "5": "9" is no JSON value by itself, so it gets braces of its
        // own before it is parsed. A list entry is parsed as it stands.
        std::optional<Json> read = readJson(inDict ? "{" + std::string(chunk) + "}" : std::string(chunk));
        if (!read || (inDict && !read->is_object())) return;
        Json& value = *read;
        if (inDict) {
            for (auto it = value.begin(); it != value.end(); ++it) out[key][it.key()] = it.value();
        } else {
            out[key].push_back(std::move(value));
        }
        // Counts entries of lists and dictionaries. A plain member such as next_id is recovered
        // without being counted.
        ++kept;
    };
    size_t begin = 0;
    // A JSON dump escapes newlines inside strings, so a raw newline falls between tokens and
    // splitting by line cannot cut a string in two.
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(begin, end - begin);
        begin = end + 1;
        const size_t indent = line.find_first_not_of(' ');
        if (indent == std::string_view::npos) continue;
        const std::string_view body = trimmed(line.substr(indent));
        if (indent == 1) {
            // A line one space in starts or closes a top-level member, so whatever was being
            // gathered before it was cut off and is dropped.
            gathering = inList = inDict = false;
            // In a line like "next_id": 7 the quote, colon and space mark the end of the key: the
            // key becomes next_id and the rest is 7. A closing bracket has no leading quote and is
            // skipped.
            const size_t colon = body.find("\": ");
            if (body.empty() || body[0] != '"' || colon == std::string_view::npos) continue;
            key = std::string(body.substr(1, colon - 1));
            const std::string_view rest = body.substr(colon + 3);
            if (rest == "[") {
                inList = true;
                out[key] = Json::array();
            } else if (rest == "{") {
                inDict = true;
                out[key] = Json::object();
            } else if (std::optional<Json> value = readJson(rest)) {
                // A member that fits on one line, such as a number or an empty list, is taken
                // whole.
                out[key] = std::move(*value);
            }
            continue;
        }
        if (!inList && !inDict) continue;
        if (indent == 2) {
            // Two spaces in, a closing bracket can end just the entry being gathered. Without an
            // open entry it is a stray and is ignored.
            const bool closes = !body.empty() && (body[0] == '}' || body[0] == ']');
            if (gathering && closes) {
                entry.append("\n").append(body);
                keep(entry);
                gathering = false;
            } else if (body == "{" || body == "[") {
                entry = std::string(body);  // an entry left open before is dropped
                gathering = true;
            } else if (!closes) {
                // An entry on a single line, as receipt_entries and restored_ids hold them. An
                // entry still open at this point never got its closing line and is abandoned.
                gathering = false;
                keep(body);
            }
        } else if (gathering && indent > 2) {
            // Inner lines are added untrimmed, since their commas separate the entry's own fields.
            entry.append("\n").append(line);
        }
    }
    return out;
}

// An entry of a top-level list as saveQueue's dump writes it: two spaces in, its own lines deeper.
std::string listEntryText(const Json& entry) {
    // Invalid UTF-8 is replaced, where the default handler would throw and lose the save.
    const std::string text = entry.dump(1, ' ', false, Json::error_handler_t::replace);
    std::string out = "  ";
    out.reserve(text.size() + 32);
    for (char c : text) {
        out += c;
        // An object {"a":1} becomes a brace two spaces in, "a": 1 three spaces in, and a closing
        // brace two spaces in. salvagedQueue depends on exactly these depths, so the two must
        // change together.
        if (c == '\n') out += "  ";
    }
    return out;
}

// The next transaction identifier must stay above every one handed out, also when the counter
// was lost with a damaged part of the file.
int64_t aboveIdsIn(const Json& saved) {
    // Stays 0 when no identifier is found. Identifiers "7" and "12" give 13.
    int64_t next = 0;
    auto see = [&](const std::optional<std::string>& id) {
        if (id) next = std::max(next, int64_t(std::strtoll(id->c_str(), nullptr, 10)) + 1);
    };
    for (const char* list : {"queue", "approved"}) {
        auto entries = saved.find(list);
        if (entries == saved.end() || !entries->is_array()) continue;
        for (const Json& e : *entries) {
            if (!e.is_object()) continue;
            // Entries of "queue" name their identifier "id" and those of "approved" name it
            // "transaction_id"; the key that is absent adds nothing.
            see(optionalText(e, "id"));
            see(optionalText(e, "transaction_id"));
        }
    }
    if (auto restored = saved.find("restored_ids"); restored != saved.end() && restored->is_object()) {
        // The values are the identifiers this store handed out for restored transactions; the keys
        // are the originals they stand for.
        for (const Json& id : *restored)
            if (id.is_string()) see(id.get<std::string>());
    }
    return next;
}

}  // namespace

void SimulatedStore::loadQueue() {
    const std::string path = queueFilePath();
    FileRead read = readFile(path);
    // No file is the normal first run, and there is nothing to load or to report.
    if (read.status == FileRead::Status::Missing) return;
    // An unreadable file and one that does not parse both end up as null here, and so take the
    // salvage path below.
    Json saved = read.status == FileRead::Status::Read ? readJson(read.contents).value_or(Json()) : Json();
    bool salvaged = false;
    if (!saved.is_object()) {
        size_t kept = 0;
        saved = salvagedQueue(read.contents, kept);
        // The damaged file is moved out of the way before anything is written under its name, so
        // its bytes are kept for a later look.
        if (!moveAsideDamaged(path, "not a payment queue")) return;
        Console::log("SimulatedStore: kept " + std::to_string(kept) +
                     " whole entries of the damaged payment queue");
        salvaged = kept > 0;
    }
    {
        std::lock_guard lock(mutex_);
        // Taken from the entries first and from the saved counter next, and the larger wins. With
        // a counter of 10 and an entry "12" the next identifier is 13, so none is handed out
        // twice.
        nextId_ = std::max(nextId_, aboveIdsIn(saved));
        if (auto it = saved.find("next_id"); it != saved.end() && it->is_number_integer())
            nextId_ = std::max(nextId_, it->get<int64_t>());
        if (auto it = saved.find("queue"); it != saved.end() && it->is_array()) {
            for (const Json& t : *it)
                if (t.is_object()) queue_.push_back(loadedTransaction(t));
        }
        if (auto it = saved.find("receipt_entries"); it != saved.end() && it->is_array()) {
            for (const Json& e : *it)
                if (e.is_string()) receiptEntries_.push_back(e.get<std::string>());
        }
        if (auto it = saved.find("subscriptions"); it != saved.end() && it->is_array()) {
            for (const Json& r : *it) {
                if (r.is_object())
                    purchasedSubscriptions_.push_back({optionalText(r, "product_id").value_or(""),
                                                       optionalText(r, "original_id").value_or("")});
            }
        }
        if (auto it = saved.find("restored_ids"); it != saved.end() && it->is_object()) {
            for (auto e = it->begin(); e != it->end(); ++e)
                if (e.value().is_string()) restoredIds_[e.key()] = e.value().get<std::string>();
        }
        if (auto it = saved.find("approved"); it != saved.end() && it->is_array()) {
            // Each record is turned straight into the text a save writes, so saveQueue can paste
            // it in without building JSON for the whole list again.
            for (const Json& a : *it) approved_.push_back(listEntryText(a));
        }
    }
    // Writes a whole file in place of the one moved aside. It has to wait until the lock above is
    // released, because saveQueue takes saveMutex_ and then mutex_ itself. With no entry recovered
    // there is nothing worth writing yet.
    if (salvaged) saveQueue();
}

void SimulatedStore::saveQueue() {
    // One save at a time, so that an older picture of the queue never lands after a newer one.
    std::lock_guard saving(saveMutex_);
    std::string text;
    {
        // The text is built under mutex_, but the file is written after the lock is released, so
        // other store calls do not wait for the disk.
        std::lock_guard lock(mutex_);
        Json queue = Json::array();
        for (const auto& t : queue_) queue.push_back(savedTransaction(*t));
        Json subscriptions = Json::array();
        for (const auto& r : purchasedSubscriptions_)
            subscriptions.push_back({{"product_id", r.productId}, {"original_id", r.originalTransactionId}});
        Json restored = Json::object();
        for (const auto& [original, id] : restoredIds_) restored[original] = id;
        const Json saved = {{"next_id", nextId_},
                            {"queue", queue},
                            {"receipt_entries", receiptEntries_},
                            {"subscriptions", subscriptions},
                            {"restored_ids", restored},
                            {"approved", Json::array()}};
        text = saved.dump(1, ' ', false, Json::error_handler_t::replace);
        // "approved" is the last member: its entries go into the "[]" before the closing "\n}".
        if (approved_.size() > 0) {
            size_t size = text.size() + 8;
            // Each entry is counted with two more characters for its comma and newline, so the
            // text does not have to grow in steps.
            for (const std::string& entry : approved_) size += entry.size() + 2;
            text.reserve(size);
            // The dump ends in an empty list, a newline and a brace. Cutting three characters
            // leaves the open "[". Entries A and B then give newline, A, comma, newline, B, and
            // the last append closes the list and the object.
            text.resize(text.size() - 3);  // "]\n}"
            const char* separator = "\n";
            for (const std::string& entry : approved_) {
                text.append(separator).append(entry);
                separator = ",\n";
            }
            text.append("\n ]\n}");
        }
        // Cleared under the same lock that took the picture. A failed write sets it again, so the
        // flag stands for a picture that did not reach the disk.
        queueUnwritten_ = false;
    }
    const std::string path = queueFilePath();
    // On a first run the StoreKit folder may not exist yet, and the file cannot be created without
    // it.
    makeFolders(std::filesystem::path(path).parent_path().string());
    // A failed write names the file once (the atomic writer's line); the queue stays in memory.
    if (writeFileAtomically(path, text, 0600, FileSync::Lazy)) return;
    {
        std::lock_guard lock(mutex_);
        queueUnwritten_ = true;
    }
    retry_.schedule([this] { flushUnwritten(); });
}

std::string SimulatedStore::receiptLocked() const {
    // The caller must hold mutex_. The entries are JSON text already and are joined with commas as
    // they are: two entries e1 and e2 give "in_app":[e1,e2], and none gives an empty list.
    std::string receipt = R"({"bundle_id":")" + Bundle::bundleIdentifier().value_or("") + R"(","in_app":[)";
    for (size_t i = 0; i < receiptEntries_.size(); ++i) receipt += (i ? "," : "") + receiptEntries_[i];
    return receipt + "]}";
}

void SimulatedStore::storeReceipt() {
    // Built while no other write runs, so that an older receipt never lands after a newer one.
    std::lock_guard saving(saveMutex_);
    std::string receipt;
    {
        std::lock_guard lock(mutex_);
        receipt = receiptLocked();
        receiptUnwritten_ = false;
    }
    const std::string path = appStoreReceiptURL();
    makeFolders(std::filesystem::path(path).parent_path().string());
    // The queue file holds the entries; the receipt is rebuilt from them, so it needs no flush.
    if (writeFileAtomically(path, receipt, 0600, FileSync::Lazy)) return;
    {
        std::lock_guard lock(mutex_);
        receiptUnwritten_ = true;
    }
    std::error_code ec;
    // The old receipt would lack the newest entries, so it is removed: a reader finds no receipt
    // and not an outdated one. The flag set above makes a later flush write it again.
    std::filesystem::remove(path, ec);
    retry_.schedule([this] { flushUnwritten(); });
}

void SimulatedStore::flushUnwritten() {
    bool queue, receipt;
    {
        // The flags are copied and the lock released, because both writers take mutex_ themselves.
        // With no failed write behind it, the call does nothing, so going to the background costs
        // no disk access.
        std::lock_guard lock(mutex_);
        queue = queueUnwritten_;
        receipt = receiptUnwritten_;
    }
    if (queue) saveQueue();
    if (receipt) storeReceipt();
}

SimulatedStore::~SimulatedStore() {
    // The notification blocks hold a plain pointer to this store and must not be called once it is
    // gone.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void SimulatedStore::loadBundleCatalogue() {
    auto path = Bundle::pathForResource(kStoreCatalogueName, "plist");
    // An app without a bundled catalogue is allowed and gives an empty one, without a log line. A
    // catalogue file that holds no product list is logged.
    if (!path) return;
    auto plist = readPropertyListFile(*path);
    // Points into plist, so plist has to outlive the loop below.
    const Json* products = nullptr;
    if (plist && plist->is_object()) {
        auto it = plist->find("Products");
        if (it != plist->end() && it->is_array()) products = &*it;
    }
    if (!products) {
        Console::log("SimulatedStore: " + *path + " holds no \"Products\" list");
        return;
    }
    for (const Json& entry : *products) {
        // An entry without a product identifier could not be requested or bought, so it is passed
        // over and the rest are still loaded.
        if (!entry.is_object() || textIn(entry, "ProductId").empty()) continue;
        SKProduct p;
        p.productIdentifier = textIn(entry, "ProductId");
        p.localizedTitle = textIn(entry, "Title");
        p.localizedDescription = textIn(entry, "Description");
        p.price = textIn(entry, "Price");
        std::string locale = textIn(entry, "Locale");
        // The default names its currency explicitly, so currencyCode has an answer for it.
        p.priceLocale = SKLocale(locale.empty() ? "en_US@currency=USD" : locale);
        // A type other than "subscription" is handled as a consumable: finishing it takes it out
        // of the receipt, and a restore does not bring it back from the purchases recorded here.
        if (textIn(entry, "Type") == "subscription") subscriptionIds_.insert(p.productIdentifier);
        catalogue_.push_back(std::move(p));
    }
}

void SimulatedStore::deliver(std::function<void()> task) {
    // The deliverer is copied under the lock and called after it. An immediate deliverer runs the
    // task right here, and the tasks take mutex_ again, for example through observers().
    Deliverer d;
    {
        std::lock_guard lock(mutex_);
        d = deliverer_;
    }
    d(std::move(task));
}

std::vector<SKPaymentTransactionObserver*> SimulatedStore::observers() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so an observer may add or remove observers during its callback without
    // disturbing the loop that called it.
    return observers_;
}

void SimulatedStore::notifyUpdated(const SKTransactionList& list) {
    // The list is copied into the task, but the observers are looked up when it runs, so one
    // registered in the meantime hears of the update too. The transactions themselves are shared,
    // not copied.
    deliver([this, list] {
        for (auto* o : observers()) o->paymentQueue_updatedTransactions(SKPaymentQueue::defaultQueue(), list);
    });
}

bool SimulatedStore::canMakePayments() {
    std::lock_guard lock(mutex_);
    return canMakePayments_;
}

SKProductsResponse SimulatedStore::responseFor(const std::set<std::string>& ids) const {
    SKProductsResponse response;
    std::lock_guard lock(mutex_);
    // Products come in catalogue order, whatever was asked for; unknown identifiers come in the
    // set's sorted order. With a catalogue of b and a, a request for a and c gives the product a
    // and the invalid identifier c.
    for (const auto& p : catalogue_) {
        if (ids.count(p.productIdentifier)) response.products.push_back(p);
    }
    for (const auto& id : ids) {
        bool known = std::any_of(catalogue_.begin(), catalogue_.end(),
                                 [&](const SKProduct& p) { return p.productIdentifier == id; });
        if (!known) response.invalidProductIdentifiers.push_back(id);
    }
    return response;
}

void SimulatedStore::startProductsRequest(const std::shared_ptr<SKProductsRequest>& request) {
    if (!request) return;
    std::string ids;
    for (const auto& id : request->productIdentifiers()) ids += (ids.empty() ? "" : ",") + id;
    journal_.record("startProductsRequest", ids);
    {
        std::lock_guard lock(mutex_);
        // A held request waits here until answerProductsRequest or failProductsRequest takes it.
        // The list keeps it alive meanwhile.
        if (holdProducts_) {
            heldRequests_.push_back(request);
            return;
        }
    }
    // The answer is worked out now, so a catalogue changed before the delivery does not alter it.
    // responseFor locks mutex_ itself, which is why the block above has ended.
    auto response = responseFor(request->productIdentifiers());
    deliver([request, response] { request->deliverResponse(response); });
}

void SimulatedStore::addTransactionObserver(SKPaymentTransactionObserver* observer) {
    journal_.record("addTransactionObserver");
    SKTransactionList leftovers, unsettled;
    {
        std::lock_guard lock(mutex_);
        if (!observer || std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
            return;
        observers_.push_back(observer);
        // As the device's store does at launch: the first observer hears of every transaction an
        // earlier run left unfinished, and payments that were under way go through.
        if (deliveredLeftovers_) return;
        // Set even when the queue is empty, and not reset on removal. A second observer, or the
        // first one added again, is told nothing about the leftovers.
        deliveredLeftovers_ = true;
        leftovers = queue_;
    }
    // Purchasing transactions have no outcome to report yet, so they are split off and settled.
    // With one purchased and one purchasing transaction left over, the new observer is told of the
    // first at once and of the second when it settles.
    for (const auto& t : leftovers) {
        if (t->transactionState() == SKPaymentTransactionStatePurchasing) unsettled.push_back(t);
    }
    std::erase_if(leftovers,
                  [](const auto& t) { return t->transactionState() == SKPaymentTransactionStatePurchasing; });
    if (!leftovers.empty()) {
        deliver([observer, leftovers] {
            observer->paymentQueue_updatedTransactions(SKPaymentQueue::defaultQueue(), leftovers);
        });
    }
    // These go through settle and so reach whichever observers are registered at delivery, not
    // just the new one.
    for (const auto& t : unsettled) settle(t, PaymentOutcome::purchased());
}

void SimulatedStore::removeTransactionObserver(SKPaymentTransactionObserver* observer) {
    journal_.record("removeTransactionObserver");
    std::lock_guard lock(mutex_);
    // An observer that was never added is no error; the list simply stays as it was.
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

std::string SimulatedStore::nextTransactionId() {
    std::lock_guard lock(mutex_);
    // With nextId_ at 5 this returns "5" and leaves 6. The counter reaches the disk with the next
    // saveQueue.
    return std::to_string(nextId_++);
}

// One original transaction is restored under the same identifier every time, so that a restored
// transaction listed once can be found again by a later restore.
std::string SimulatedStore::restoredIdFor(const std::string& originalId) {
    {
        std::lock_guard lock(mutex_);
        auto it = restoredIds_.find(originalId);
        // The lock ends with this block, because nextTransactionId takes it again.
        if (it != restoredIds_.end()) return it->second;
    }
    std::string id = nextTransactionId();
    std::lock_guard lock(mutex_);
    // If another thread stored an identifier for the same original in between, emplace keeps that
    // one and it is returned. The number drawn here is then left unused, which is harmless because
    // identifiers have to be unique, not consecutive.
    return restoredIds_.emplace(originalId, id).first->second;
}

void SimulatedStore::addPayment(const SKPayment& payment) {
    journal_.record("addPayment",
                    payment.productIdentifier + " user=" + payment.applicationUsername.value_or("(null)"));
    // Placed before the transaction exists, so a process ended here leaves no trace of the payment
    // on disk.
    killPoint("payment");
    auto transaction = std::make_shared<SKPaymentTransaction>(payment);
    bool hold;
    std::optional<PaymentOutcome> outcome;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(transaction);
        // The hold flag is read once, so the queueing here and the steps below agree even if it
        // changes meanwhile. A held payment uses up no prepared outcome.
        hold = holdPayments_;
        if (hold) {
            held_.push_back(transaction);
        } else if (!outcomes_.empty()) {
            outcome = outcomes_.front();
            outcomes_.erase(outcomes_.begin());
        }
    }
    // A payment settled at once is written when it settles: before that nobody was charged.
    if (hold) saveQueue();
    // Announced before it is settled, so observers hear of the payment twice: as a new
    // transaction, then with its outcome.
    notifyUpdated({transaction});
    // With no outcome prepared the payment succeeds.
    if (!hold) settle(transaction, outcome.value_or(PaymentOutcome::purchased()));
}

void SimulatedStore::markPurchased(const std::shared_ptr<SKPaymentTransaction>& transaction) {
    // Must be called without mutex_ held: nextTransactionId and storeReceipt both take it.
    const std::string id = nextTransactionId();
    const std::string product = transaction->payment().productIdentifier;
    transaction->setTransactionIdentifier(id);
    transaction->setState(SKPaymentTransactionStatePurchased);
    transaction->setTransactionReceipt(R"({"transaction_id":")" + id + R"(","product_id":")" + product +
                                       "\"}");
    {
        std::lock_guard lock(mutex_);
        if (subscriptionIds_.count(product)) {
            // Just the first purchase of a subscription is recorded. Bought as "5" and again as
            // "9", it is still restored with "5" as its original identifier.
            bool known = std::any_of(purchasedSubscriptions_.begin(), purchasedSubscriptions_.end(),
                                     [&](const Restorable& r) { return r.productId == product; });
            if (!known) purchasedSubscriptions_.push_back({product, id});
        }
        receiptEntries_.push_back(R"({"product_id":")" + product + R"(","transaction_id":")" + id +
                                  R"(","purchase_date":)" + std::to_string(int64_t(Clock::current().now())) +
                                  "}");
        // Drops the oldest entries so that the newest kRecordsKept remain; one entry too many
        // removes one from the front.
        if (receiptEntries_.size() > kRecordsKept)
            receiptEntries_.erase(receiptEntries_.begin(), receiptEntries_.end() - kRecordsKept);
        // The buyer's name given with the payment is recorded as the order, or an empty string
        // without one. Finishing the transaction does not take this record away.
        approved_.push_back(
            listEntryText({{"transaction_id", id},
                           {"order_id", transaction->payment().applicationUsername.value_or("")},
                           {"product_id", product}}));
    }
    storeReceipt();
}

// The change is made when it is delivered, so that an update still waiting to be delivered shows
// the state it announced.
void SimulatedStore::settle(const std::shared_ptr<SKPaymentTransaction>& transaction,
                            const PaymentOutcome& outcome) {
    // Transaction and outcome are captured by value, so they outlive the caller's references
    // however late the task runs.
    deliver([this, transaction, outcome] {
        switch (outcome.kind) {
            case PaymentOutcome::Purchased:
                markPurchased(transaction);
                break;
            case PaymentOutcome::Failed:
                // The error is set before the state, so whoever sees the failed state also finds
                // its error.
                transaction->setError(outcome.error);
                transaction->setState(SKPaymentTransactionStateFailed);
                break;
            case PaymentOutcome::Deferred:
                // Leaves the transaction in the queue, where approveDeferred can find it and
                // settle it again as purchased.
                transaction->setState(SKPaymentTransactionStateDeferred);
                break;
        }
        // Saved before the observers hear of it. If the process ends during a callback, the next
        // run still finds the transaction and reports it to its first observer.
        saveQueue();
        // Between the save and the callbacks: the purchase is in memory and the save has been
        // tried, but no observer has been told.
        if (outcome.kind == PaymentOutcome::Purchased) killPoint("approved");
        for (auto* o : observers())
            o->paymentQueue_updatedTransactions(SKPaymentQueue::defaultQueue(), {transaction});
    });
}

void SimulatedStore::finishTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction) {
    if (!transaction) return;
    journal_.record("finishTransaction", transaction->transactionIdentifier().value_or("(null)"));
    killPoint("finish");
    bool removed = false;
    {
        std::lock_guard lock(mutex_);
        // Matched by object, not by identifier, so the caller must pass the very transaction the
        // queue handed out.
        auto it = std::find(queue_.begin(), queue_.end(), transaction);
        // A transaction still purchasing cannot be finished.
        if (it != queue_.end() && transaction->transactionState() != SKPaymentTransactionStatePurchasing) {
            queue_.erase(it);
            removed = true;
        }
    }
    // A transaction that is unknown, still purchasing or already finished ends here, without a
    // save or a removal notice.
    if (!removed) return;
    // A finished consumable leaves the receipt, as on the device.
    bool receiptChanged = false;
    const std::string product = transaction->payment().productIdentifier;
    const std::optional<std::string> id = transaction->transactionIdentifier();
    {
        std::lock_guard lock(mutex_);
        // Failed and deferred transactions have no identifier and so nothing to take out of the
        // receipt. Subscriptions keep their entries.
        if (id && !subscriptionIds_.count(product)) {
            const size_t before = receiptEntries_.size();
            // Entries are kept as text, so each is parsed to compare its identifier; one that does
            // not parse is left in place.
            std::erase_if(receiptEntries_, [&](const std::string& entry) {
                Json e = readJson(entry).value_or(Json());
                return e.is_object() && textIn(e, "transaction_id") == *id;
            });
            receiptChanged = receiptEntries_.size() != before;
        }
    }
    // Saved before observers are told of the removal, so a finished transaction is not reported
    // again by the next run.
    saveQueue();
    if (receiptChanged) storeReceipt();
    deliver([this, transaction] {
        for (auto* o : observers())
            o->paymentQueue_removedTransactions(SKPaymentQueue::defaultQueue(), {transaction});
    });
}

void SimulatedStore::restoreCompletedTransactions() {
    journal_.record("restoreCompletedTransactions");
    std::optional<SKError> failure;
    std::vector<Restorable> list;
    {
        std::lock_guard lock(mutex_);
        failure = std::move(restoreFailure_);
        // A moved-from optional still counts as holding a value, so without the reset every later
        // restore would fail too.
        restoreFailure_.reset();
        // A list given to setRestorables replaces the recorded subscriptions even if it is empty,
        // which is how a restore with nothing to restore is set up.
        list = restorables_ ? *restorables_ : purchasedSubscriptions_;
    }
    if (failure) {
        deliver([this, error = *failure] {
            for (auto* o : observers())
                o->paymentQueue_restoreCompletedTransactionsFailedWithError(SKPaymentQueue::defaultQueue(),
                                                                            error);
        });
        return;
    }
    SKTransactionList restored;
    for (const auto& r : list) {
        // The original exists just as a reference for the restored transaction and is not put in
        // the queue. The restored one carries an identifier of its own.
        auto original = std::make_shared<SKPaymentTransaction>(SKPayment{r.productId, {}, 1});
        original->setTransactionIdentifier(r.originalTransactionId);
        original->setState(SKPaymentTransactionStatePurchased);
        auto t = std::make_shared<SKPaymentTransaction>(SKPayment{r.productId, {}, 1});
        t->setTransactionIdentifier(restoredIdFor(r.originalTransactionId));
        t->setOriginalTransaction(original);
        t->setState(SKPaymentTransactionStateRestored);
        t->setTransactionReceipt(R"({"transaction_id":")" + *t->transactionIdentifier() + "\"}");
        restored.push_back(t);
    }
    {
        std::lock_guard lock(mutex_);
        queue_.insert(queue_.end(), restored.begin(), restored.end());
    }
    // Saved before delivery, as with payments, so restored transactions that nobody finished are
    // reported again by the next run.
    if (!restored.empty()) saveQueue();
    if (!restored.empty()) notifyUpdated(restored);
    // Sent after the updates and also when nothing was restored, so an app waiting for the restore
    // to end gets its answer either way.
    deliver([this] {
        for (auto* o : observers())
            o->paymentQueueRestoreCompletedTransactionsFinished(SKPaymentQueue::defaultQueue());
    });
}

SKTransactionList SimulatedStore::transactions() {
    std::lock_guard lock(mutex_);
    return queue_;
}

void SimulatedStore::setDeliverer(Deliverer deliverer) {
    std::lock_guard lock(mutex_);
    // An empty function falls back to the main queue, since calling it in deliver would throw.
    deliverer_ = deliverer ? std::move(deliverer) : onMainQueue();
}

void SimulatedStore::setCanMakePayments(bool can) {
    std::lock_guard lock(mutex_);
    canMakePayments_ = can;
}

void SimulatedStore::setCatalogue(std::vector<SKProduct> products) {
    std::lock_guard lock(mutex_);
    // Replaces the products but leaves subscriptionIds_ alone, so which products count as
    // subscriptions still comes from the bundled catalogue.
    catalogue_ = std::move(products);
}

std::vector<SKProduct> SimulatedStore::catalogue() const {
    std::lock_guard lock(mutex_);
    return catalogue_;
}

void SimulatedStore::pushPaymentOutcome(PaymentOutcome outcome) {
    std::lock_guard lock(mutex_);
    // Outcomes are used in the order they were pushed, one for each payment that is not held.
    outcomes_.push_back(std::move(outcome));
}

void SimulatedStore::setHoldPayments(bool hold) {
    std::lock_guard lock(mutex_);
    // Turning the hold off does not release payments already held; each still needs a
    // completePayment.
    holdPayments_ = hold;
}

bool SimulatedStore::completePayment(PaymentOutcome outcome) {
    std::shared_ptr<SKPaymentTransaction> t;
    {
        std::lock_guard lock(mutex_);
        // The oldest held payment is taken first, and false tells the caller that none was
        // waiting.
        if (held_.empty()) return false;
        t = held_.front();
        held_.erase(held_.begin());
    }
    // Called after the lock is released, since an immediate deliverer settles the payment and
    // calls the observers before this returns.
    settle(t, outcome);
    return true;
}

bool SimulatedStore::approveDeferred() {
    std::shared_ptr<SKPaymentTransaction> t;
    {
        std::lock_guard lock(mutex_);
        // The first deferred transaction in queue order is approved, so several need one call
        // each.
        for (const auto& q : queue_) {
            if (q->transactionState() == SKPaymentTransactionStateDeferred) {
                t = q;
                break;
            }
        }
    }
    if (!t) return false;
    settle(t, PaymentOutcome::purchased());
    return true;
}

void SimulatedStore::setHoldProductRequests(bool hold) {
    std::lock_guard lock(mutex_);
    // As with payments, requests already held stay held when this is turned off.
    holdProducts_ = hold;
}

size_t SimulatedStore::pendingProductRequestCount() const {
    std::lock_guard lock(mutex_);
    return heldRequests_.size();
}

bool SimulatedStore::answerProductsRequest(std::optional<SKProductsResponse> response) {
    std::shared_ptr<SKProductsRequest> request;
    {
        std::lock_guard lock(mutex_);
        if (heldRequests_.empty()) return false;
        request = heldRequests_.front();
        heldRequests_.erase(heldRequests_.begin());
    }
    // Without a response given, the answer comes from the catalogue as it is now, not as it was
    // when the request started.
    auto r = response ? *response : responseFor(request->productIdentifiers());
    deliver([request, r] { request->deliverResponse(r); });
    return true;
}

bool SimulatedStore::failProductsRequest(SKError error) {
    std::shared_ptr<SKProductsRequest> request;
    {
        std::lock_guard lock(mutex_);
        if (heldRequests_.empty()) return false;
        request = heldRequests_.front();
        heldRequests_.erase(heldRequests_.begin());
    }
    // The request is captured by the task and stays alive until its delegate has been told.
    deliver([request, error] { request->deliverError(error); });
    return true;
}

void SimulatedStore::setRestorables(std::vector<Restorable> list) {
    std::lock_guard lock(mutex_);
    restorables_ = std::move(list);
}

void SimulatedStore::failNextRestore(SKError error) {
    std::lock_guard lock(mutex_);
    // Used up by the next restore; the one after it goes through again.
    restoreFailure_ = std::move(error);
}

std::shared_ptr<SKPaymentTransaction> SimulatedStore::seedTransaction(
    const std::string& productId, SKPaymentTransactionState state,
    std::optional<std::string> applicationUsername) {
    auto t = std::make_shared<SKPaymentTransaction>(SKPayment{productId, std::move(applicationUsername), 1});
    t->setState(state);
    // Identifiers go to purchased and restored transactions. The other states get none, in line
    // with what settle does.
    if (state == SKPaymentTransactionStatePurchased || state == SKPaymentTransactionStateRestored)
        t->setTransactionIdentifier(nextTransactionId());
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(t);
    }
    // Saves but tells no observer; deliverUpdated does that. Nothing is added to the receipt or to
    // the approved records either.
    saveQueue();
    return t;
}

void SimulatedStore::deliverUpdated(const SKTransactionList& transactions) {
    notifyUpdated(transactions);
}

void SimulatedStore::removeReceipt() {
    std::error_code ec;
    // The error_code overload does not throw when there is no file. The entries in memory stay, so
    // the next storeReceipt brings the receipt back.
    std::filesystem::remove(appStoreReceiptURL(), ec);
}

void SimulatedStore::writeReceipt(const std::string& bytes) {
    const std::string path = appStoreReceiptURL();
    makeFolders(std::filesystem::path(path).parent_path().string());
    // Puts the given bytes on disk unchecked, so a receipt of any content can be set up. The next
    // storeReceipt replaces it with one built from receiptEntries_.
    writeFileAtomically(path, bytes, 0600);
}

size_t SimulatedStore::observerCount() const {
    std::lock_guard lock(mutex_);
    return observers_.size();
}

}  // namespace kivo
