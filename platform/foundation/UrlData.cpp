/*
 * Fetches the body of a URL with a blocking libcurl transfer, unless a replacement loader is
 * installed. The public call copies the loader under a lock and runs it, or the transfer, with the
 * lock released, so a slow fetch holds up neither other fetches nor a change of loader. During a
 * transfer, libcurl hands each received piece to a callback that collects it up to the size limit.
 */
#include "platform/foundation/UrlData.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/foundation/Console.h"
#include "platform/net/CurlGlobal.h"

namespace kivo {
namespace {

struct Sink {
    std::vector<uint8_t> data;
    size_t maxBytes;
};

struct Installed {
    std::mutex mutex;
    UrlDataLoader loader;
};

// Allocated once and never deleted, so the mutex and loader stay usable during static destruction.
Installed& installed() {
    static Installed* s = new Installed();
    return *s;
}

size_t append(char* bytes, size_t size, size_t count, void* context) {
    auto* sink = static_cast<Sink*>(context);
    const size_t n = size * count;
    // Returning a count other than n makes libcurl fail the transfer. With maxBytes 10 and 8 bytes
    // held, a piece of 2 still fits and one of 3 aborts.
    if (sink->data.size() + n > sink->maxBytes) return 0;  // aborts the transfer
    sink->data.insert(sink->data.end(), bytes, bytes + n);
    return n;
}

std::optional<std::vector<uint8_t>> transfer(const std::string& url, double timeoutSeconds, size_t maxBytes) {
    initCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return std::nullopt;

    Sink sink{{}, maxBytes};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a process with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000.0));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);

    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        Console::log("dataWithContentsOfURL " + url + ": " + curl_easy_strerror(rc));
        return std::nullopt;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // libcurl reports success for an answer such as 404 too, so the status needs its own check.
    if (status < 200 || status >= 300) {
        Console::log("dataWithContentsOfURL " + url + ": status " + std::to_string(status));
        return std::nullopt;
    }
    return std::move(sink.data);
}

}  // namespace

std::optional<std::vector<uint8_t>> dataWithContentsOfURL(const std::string& url, double timeoutSeconds,
                                                          size_t maxBytes) {
    UrlDataLoader loader;
    {
        std::lock_guard lock(installed().mutex);
        loader = installed().loader;
    }
    if (loader) return loader(url, timeoutSeconds, maxBytes);
    return transfer(url, timeoutSeconds, maxBytes);
}

// A fetch that has already copied the previous loader finishes with it.
UrlDataLoader setUrlDataLoader(UrlDataLoader loader) {
    std::lock_guard lock(installed().mutex);
    UrlDataLoader previous = std::move(installed().loader);
    installed().loader = std::move(loader);
    return previous;
}

}  // namespace kivo
