#pragma once

#include <cstdint>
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

}  // namespace kivo
