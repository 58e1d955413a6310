/*
 * Checks URL text and simulates opening URLs outside the app. DesktopUrlOpener::openURL records
 * the request, gets an answer from the scripted decider or else from the scheme test, logs it, and
 * queues the completion on the main queue. One mutex guards the decider and the recorded requests.
 * isValidUrlText is a separate check that openURL doesn't make itself.
 */
#include "platform/uikit/UrlOpener.h"

#include <cctype>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/InstalledService.h"

namespace kivo {
namespace {

bool isUrlCharacter(unsigned char c) {
    if (std::isalnum(c)) return true;
    static constexpr std::string_view kOthers = "-._~:/?#[]@!$&'()*+,;=";
    return kOthers.find(static_cast<char>(c)) != std::string_view::npos;
}

// "scheme:" with a letter first, then letters, digits, "+", "-" or ".".
bool hasScheme(std::string_view url) {
    size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) {
        return false;
    }
    for (size_t i = 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// The address for a console line: its query may carry a credential.
std::string withoutQuery(const std::string& url) {
    const size_t query = url.find('?');
    if (query == std::string::npos) return url;
    // Only the query is dropped and the fragment stays: "app:p?k=1#top" becomes "app:p#top".
    const size_t fragment = url.find('#', query);
    return url.substr(0, query) + (fragment == std::string::npos ? "" : url.substr(fragment));
}

}  // namespace

bool isValidUrlText(std::string_view text) {
    if (text.empty()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            // Both digits must exist: "%4" fails here because 0 + 2 reaches its size of 2, while
            // "%41" passes.
            if (i + 2 >= text.size()) return false;
            if (!std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                return false;
            }
            // Skips the two digits; the loop's own increment skips the "%".
            i += 2;
        } else if (!isUrlCharacter(c)) {
            return false;
        }
    }
    return true;
}

UrlOpener& UrlOpener::shared() {
    return InstalledService<UrlOpener>::global().getOr([] { return std::make_shared<DesktopUrlOpener>(); });
}

void UrlOpener::install(std::shared_ptr<UrlOpener> opener) {
    InstalledService<UrlOpener>::global().install(std::move(opener));
}

void DesktopUrlOpener::openURL(const std::string& url, const Json& options, Completion completion) {
    std::function<bool(const std::string&)> decider;
    {
        // The decider is copied under the lock and called after it is released, so it may itself
        // call setDecider or requests() without deadlocking.
        std::lock_guard lock(mutex_);
        requests_.push_back(Request{url, options});
        decider = decider_;
    }
    const bool opened = decider ? decider(url) : hasScheme(url);
    Console::log(std::string(opened ? "UrlOpener: would open " : "UrlOpener: refused to open ") +
                 withoutQuery(url));
    // The answer is already known, but it is delivered through the queue rather than from inside
    // this call.
    if (completion)
        MainQueue::shared().async([completion = std::move(completion), opened] { completion(opened); });
}

void DesktopUrlOpener::setDecider(std::function<bool(const std::string& url)> decider) {
    std::lock_guard lock(mutex_);
    decider_ = std::move(decider);
}

void DesktopUrlOpener::setAnswer(bool opened) {
    // A fixed answer replaces any earlier decider and bypasses the scheme test, so setAnswer(true)
    // accepts even a URL without a scheme.
    setDecider([opened](const std::string&) { return opened; });
}

std::vector<DesktopUrlOpener::Request> DesktopUrlOpener::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace kivo
