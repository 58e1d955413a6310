#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/Console.h"
#include "platform/net/CurlGlobal.h"

namespace kivo {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Easy handles kept for reuse once their transfer is over.
constexpr size_t kSpareHandles = 64;
// Transfers of one host handed to libcurl at a time; the rest wait here. libcurl's own queue of
// transfers waiting for a connection costs time in proportion to its length on every transfer
// that ends, so thousands queued there make the transport quadratic.
constexpr size_t kActivePerHost = 2 * HttpClient::maxConnectionsPerHost;
// How often transfers still waiting for their host are checked for their time-out.
constexpr auto kSweepInterval = std::chrono::milliseconds(100);

// "scheme://host:port", the unit connections are limited and reused by; "" when the URL does
// not parse (libcurl then fails the transfer).
std::string hostKeyOf(const std::string& url) {
    CURLU* parsed = curl_url();
    std::string key;
    if (parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0);
        curl_url_get(parsed, CURLUPART_HOST, &host, 0);
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
        key = std::string(scheme ? scheme : "") + "://" + (host ? host : "") + ":" + (port ? port : "");
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(parsed);
    return key;
}

// The URL without its query or fragment, for the console.
std::string withoutQuery(const std::string& url) {
    return url.substr(0, url.find_first_of("?#"));
}

bool isHttps(const std::string& url) {
    constexpr std::string_view scheme = "https://";
    return url.size() >= scheme.size() &&
           std::equal(scheme.begin(), scheme.end(), url.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

long milliseconds(double seconds) {
    double ms = std::ceil(std::max(seconds, 0.001) * 1000.0);
    return long(std::min(ms, 2147483647.0));
}

}  // namespace

struct HttpClient::Impl {
    struct Transfer {
        Transfer() = default;
        Transfer(const Transfer&) = delete;
        Transfer& operator=(const Transfer&) = delete;
        // Whatever way the transfer ends (done, failed to start, timed out waiting, cancelled),
        // its header list goes with it; libcurl is done with it by then.
        ~Transfer() { curl_slist_free_all(headers); }

        HttpRequest request;
        Completion completion;
        std::string body;
        bool bodyTooLarge = false;
        CURL* easy = nullptr;
        int sends = 0;
        bool resendRefused = false;
        curl_slist* headers = nullptr;
        char errorBuffer[CURL_ERROR_SIZE] = {};
        // The time-out counts from the call to send, waiting for a connection included.
        SteadyClock::time_point deadline;
        std::string hostKey;
    };
    static size_t appendBody(char* data, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        const size_t n = size * count;
        if (transfer->body.size() + n > transfer->request.maxBodyBytes) {
            transfer->bodyTooLarge = true;
            return 0;  // ends the transfer
        }
        transfer->body.append(data, n);
        return n;
    }

    // Called each time the request is about to go out. libcurl sends it again on a new connection
    // when a reused one closed before the answer; the server may have acted on it already, so
    // only a redirect sends it again.
    static int beforeSend(void* user, char*, char*, int, int) {
        auto* transfer = static_cast<Transfer*>(user);
        long redirects = 0;
        curl_easy_getinfo(transfer->easy, CURLINFO_REDIRECT_COUNT, &redirects);
        if (++transfer->sends > redirects + 1) {
            transfer->resendRefused = true;
            return CURL_PREREQFUNC_ABORT;
        }
        return CURL_PREREQFUNC_OK;
    }

    struct Host {
        size_t active = 0;
        std::deque<std::unique_ptr<Transfer>> waiting;
    };

    // libcurl's set-up costs whoever makes the client (the main thread, at launch) dearly: the
    // transport thread does it, before its first transfer.
    explicit Impl(WorkQueue& queue) : completionQueue(queue) {
        // The trust store OpenSSL programs take from the environment, where one is named.
        if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) caFile = file;
        finishCurlSetUpAtExit();
        thread = std::thread([this] { run(); });
    }

    ~Impl() {
        CURLM* wake = nullptr;
        {
            std::lock_guard lock(mutex);
            stopping = true;
            wake = multi;
        }
        if (wake) curl_multi_wakeup(wake);
        thread.join();
        for (CURL* easy : spare) curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
        curl_share_cleanup(share);
    }

    void submit(std::unique_ptr<Transfer> transfer) {
        CURLM* wake = nullptr;
        {
            std::lock_guard lock(mutex);
            incoming.push_back(std::move(transfer));
            wake = multi;
        }
        // Before its set-up the transport thread has nothing to wake from: it takes what came first.
        if (wake) curl_multi_wakeup(wake);
    }

    // The transport thread: starts what was submitted, drives every transfer, hands finished ones
    // to the completion queue.
    void run() {
        initCurlOnce();
        CURLM* made = curl_multi_init();
        curl_multi_setopt(made, CURLMOPT_MAX_HOST_CONNECTIONS, maxConnectionsPerHost);
        // One cookie store for every transfer, as the platform's shared session keeps.
        share = curl_share_init();
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        {
            std::lock_guard lock(mutex);
            multi = made;
        }
        std::deque<std::unique_ptr<Transfer>> starting;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                starting.swap(incoming);
            }
            for (auto& transfer : starting) {
                if (!sinkTook(*transfer)) enqueue(std::move(transfer));
            }
            starting.clear();

            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
            }
            int waitMs = 1000;
            if (waitingCount > 0) {
                if (SteadyClock::now() >= nextSweep) sweepExpired();
                waitMs = int(kSweepInterval.count());
            }
            curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
        }
        // Nothing more will run: whatever is left fails as cancelled.
        std::deque<std::unique_ptr<Transfer>> left;
        {
            std::lock_guard lock(mutex);
            left.swap(incoming);
        }
        for (auto& [easy, transfer] : active) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            left.push_back(std::move(transfer));
        }
        active.clear();
        for (auto& [key, host] : hosts) {
            for (auto& transfer : host.waiting) left.push_back(std::move(transfer));
        }
        hosts.clear();
        waitingCount = 0;
        for (auto& transfer : left) {
            HttpError error{CURLE_ABORTED_BY_CALLBACK, "cancelled", transfer->request.url};
            deliver(std::move(transfer), std::nullopt, std::move(error));
        }
    }

    // A sink set for testing takes the transfer in place of the network; it is done with then.
    bool sinkTook(const Transfer& transfer) {
        if (!hasSink.load(std::memory_order_acquire)) return false;
        std::shared_ptr<const Sink> taker;
        {
            std::lock_guard lock(sinkMutex);
            taker = sink;
        }
        if (!taker) return false;
        (*taker)(transfer.request);
        std::lock_guard lock(inFlightMutex);
        if (--inFlight == 0) allDelivered.notify_all();
        return true;
    }

    // Starts the transfer now if its host has room, else queues it behind the host's others.
    void enqueue(std::unique_ptr<Transfer> transfer) {
        const std::string key = hostKeyOf(transfer->request.url);
        transfer->hostKey = key;
        Host& host = hosts[key];
        if (host.active < kActivePerHost && host.waiting.empty()) {
            start(std::move(transfer), host);
            if (host.active == 0) hosts.erase(key);
            return;
        }
        host.waiting.push_back(std::move(transfer));
        ++waitingCount;
    }

    void startWaiting(const std::string& key) {
        auto it = hosts.find(key);
        if (it == hosts.end()) return;
        Host& host = it->second;
        while (host.active < kActivePerHost && !host.waiting.empty()) {
            std::unique_ptr<Transfer> next = std::move(host.waiting.front());
            host.waiting.pop_front();
            --waitingCount;
            start(std::move(next), host);
        }
        if (host.active == 0 && host.waiting.empty()) hosts.erase(it);
    }

    // Fails the waiting transfers whose time is up, as libcurl would have.
    void sweepExpired() {
        const auto now = SteadyClock::now();
        nextSweep = now + kSweepInterval;
        for (auto& [key, host] : hosts) {
            std::deque<std::unique_ptr<Transfer>> kept;
            for (auto& transfer : host.waiting) {
                if (transfer->deadline > now) {
                    kept.push_back(std::move(transfer));
                } else {
                    --waitingCount;
                    failTimedOut(std::move(transfer));
                }
            }
            host.waiting.swap(kept);
        }
    }

    void failTimedOut(std::unique_ptr<Transfer> transfer) {
        std::string text = "Operation timed out after " +
                           std::to_string(milliseconds(transfer->request.timeoutSeconds)) +
                           " milliseconds with 0 bytes received";
        HttpError error{CURLE_OPERATION_TIMEDOUT, std::move(text), transfer->request.url};
        deliver(std::move(transfer), std::nullopt, std::move(error));
    }

    void start(std::unique_ptr<Transfer> transfer, Host& host) {
        const auto left = std::chrono::duration<double>(transfer->deadline - SteadyClock::now()).count();
        if (left <= 0) {
            failTimedOut(std::move(transfer));
            return;
        }
        CURL* easy = nullptr;
        if (!spare.empty()) {
            easy = spare.back();
            spare.pop_back();
        } else {
            easy = curl_easy_init();
        }
        const HttpRequest& request = transfer->request;
        transfer->easy = easy;
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // What was sent over TLS (tokens, signatures) is never sent again in the clear.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, isHttps(request.url) ? "https" : "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 16L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_SHARE, share);
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // the cookie engine, on the shared store
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, milliseconds(left));
        if (request.method == "POST") {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        } else if (request.method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        for (const auto& line : request.headers)
            transfer->headers = curl_slist_append(transfer->headers, line.c_str());
        // A body is sent at once, never after waiting for "100 Continue".
        transfer->headers = curl_slist_append(transfer->headers, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &beforeSend);
        curl_easy_setopt(easy, CURLOPT_PREREQDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);

        CURLMcode added = curl_multi_add_handle(multi, easy);
        if (added != CURLM_OK) {
            HttpError error{CURLE_FAILED_INIT, curl_multi_strerror(added), request.url};
            curl_easy_cleanup(easy);
            deliver(std::move(transfer), std::nullopt, std::move(error));
            return;
        }
        ++host.active;
        active.emplace(easy, std::move(transfer));
    }

    void finish(CURL* easy, CURLcode result) {
        auto it = active.find(easy);
        if (it == active.end()) return;
        std::unique_ptr<Transfer> transfer = std::move(it->second);
        active.erase(it);
        if (auto host = hosts.find(transfer->hostKey); host != hosts.end() && host->second.active > 0) {
            --host->second.active;
        }

        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        const char* effective = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
        std::optional<HttpURLResponse> response;
        if (status > 0) response = HttpURLResponse{effective ? effective : transfer->request.url, status};
        std::optional<HttpError> error;
        if (result != CURLE_OK) {
            std::string detail =
                transfer->errorBuffer[0] ? transfer->errorBuffer : curl_easy_strerror(result);
            if (transfer->bodyTooLarge) {
                detail = "Body larger than " + std::to_string(transfer->request.maxBodyBytes) + " bytes";
                Console::log("HTTP: the answer of " +
                             withoutQuery(effective ? effective : transfer->request.url) +
                             " is larger than " + std::to_string(transfer->request.maxBodyBytes) +
                             " bytes; transfer ended");
                transfer->body = std::string();
            } else if (transfer->resendRefused) {
                detail = "Connection closed after the request was sent, before an answer";
            }
            error = HttpError{int(result), std::move(detail), transfer->request.url};
        }

        curl_multi_remove_handle(multi, easy);
        if (spare.size() < kSpareHandles) {
            // A spare handle keeps no pointer into the finished transfer (headers, body, buffers).
            // The cookie-file list goes first: a reset forgets it without freeing it.
            curl_easy_setopt(easy, CURLOPT_COOKIEFILE, static_cast<char*>(nullptr));
            curl_easy_reset(easy);
            spare.push_back(easy);
        } else {
            curl_easy_cleanup(easy);
        }
        std::string key = transfer->hostKey;
        deliver(std::move(transfer), std::move(response), std::move(error));
        startWaiting(key);
    }

    void deliver(std::unique_ptr<Transfer> transfer, std::optional<HttpURLResponse> response,
                 std::optional<HttpError> error) {
        completionQueue.async([completion = std::move(transfer->completion), data = std::move(transfer->body),
                               response = std::move(response), error = std::move(error)]() mutable {
            if (completion) completion(std::move(data), std::move(response), std::move(error));
        });
        // Only once the completion is queued, so that waiting for this client and then for the
        // completion queue misses nothing.
        std::lock_guard lock(inFlightMutex);
        if (--inFlight == 0) allDelivered.notify_all();
    }

    WorkQueue& completionQueue;
    std::string caFile;
    // Made by the transport thread; read elsewhere only under mutex.
    CURLM* multi = nullptr;
    CURLSH* share = nullptr;
    std::thread thread;

    std::mutex mutex;
    std::deque<std::unique_ptr<Transfer>> incoming;
    bool stopping = false;

    mutable std::mutex inFlightMutex;
    std::condition_variable allDelivered;
    size_t inFlight = 0;

    // Transport thread only.
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> active;
    std::unordered_map<std::string, Host> hosts;
    size_t waitingCount = 0;
    SteadyClock::time_point nextSweep;
    std::vector<CURL*> spare;

    std::atomic<bool> hasSink{false};
    std::mutex sinkMutex;
    std::shared_ptr<const Sink> sink;
};

HttpClient& HttpClient::shared() {
    static HttpClient* client = new HttpClient(WorkQueue::httpCompletion());
    return *client;
}

HttpClient::HttpClient(WorkQueue& completionQueue) : impl_(std::make_unique<Impl>(completionQueue)) {}

HttpClient::~HttpClient() = default;

void HttpClient::send(HttpRequest request, Completion completion) {
    auto transfer = std::make_unique<Impl::Transfer>();
    // Within what libcurl's millisecond time-out can hold.
    auto timeout = std::chrono::duration<double>(std::clamp(request.timeoutSeconds, 0.001, 2147483.0));
    transfer->deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(timeout);
    transfer->request = std::move(request);
    transfer->completion = std::move(completion);
    {
        std::lock_guard lock(impl_->inFlightMutex);
        ++impl_->inFlight;
    }
    impl_->submit(std::move(transfer));
}

void HttpClient::setSinkForTesting(Sink sink) {
    std::lock_guard lock(impl_->sinkMutex);
    impl_->sink = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
    impl_->hasSink.store(impl_->sink != nullptr, std::memory_order_release);
}

size_t HttpClient::transfersInFlight() const {
    std::lock_guard lock(impl_->inFlightMutex);
    return impl_->inFlight;
}

bool HttpClient::waitUntilIdle(double timeoutSeconds) {
    std::unique_lock lock(impl_->inFlightMutex);
    return impl_->allDelivered.wait_for(lock, std::chrono::duration<double>(std::max(timeoutSeconds, 0.0)),
                                        [this] { return impl_->inFlight == 0; });
}

}  // namespace kivo
