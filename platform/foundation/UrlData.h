#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

// The body of a GET of an http or https URL, fetched on the calling thread, which it blocks until
// the transfer ends. Redirects are followed (to http or https only). Nothing when the transfer
// fails, the server answers a status other than 2xx, the body exceeds maxBytes, or timeoutSeconds
// pass first; the reason goes to the console.
std::optional<std::vector<uint8_t>> dataWithContentsOfURL(const std::string& url, double timeoutSeconds,
                                                          size_t maxBytes = 64u << 20);

// Takes the place of the transfer for every later dataWithContentsOfURL (an empty loader restores
// the real one), so that a test can answer without a network; returns the previous loader.
using UrlDataLoader = std::function<std::optional<std::vector<uint8_t>>(
    const std::string& url, double timeoutSeconds, size_t maxBytes)>;
UrlDataLoader setUrlDataLoader(UrlDataLoader loader);

}  // namespace kivo
