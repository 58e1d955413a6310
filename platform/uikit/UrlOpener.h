#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/foundation/RecordList.h"

namespace kivo {

// Whether text is a URL the platform accepts: not empty, only characters a URL may hold, and
// every "%" followed by two hexadecimal digits.
bool isValidUrlText(std::string_view text);

// Opens URLs outside the app.
class UrlOpener {
public:
    using Completion = std::function<void(bool opened)>;

    virtual ~UrlOpener() = default;

    // The installed opener; by default a DesktopUrlOpener.
    static UrlOpener& shared();
    // Makes opener the shared one; the previous one stays alive.
    static void install(std::shared_ptr<UrlOpener> opener);

    // Asks the system to open url (a valid URL text) with options; completion runs on the main
    // queue with whether it was opened.
    virtual void openURL(const std::string& url, const Json& options, Completion completion) = 0;
};

// Opens nothing: it writes to the console what it would open and answers as scripted. Unless told
// otherwise it opens every URL that has a scheme.
class DesktopUrlOpener : public UrlOpener {
public:
    struct Request {
        std::string url;
        Json options;
    };

    void openURL(const std::string& url, const Json& options, Completion completion) override;

    // Scripts the answer for every later request; an empty decider restores the default.
    void setDecider(std::function<bool(const std::string& url)> decider);
    void setAnswer(bool opened);

    std::vector<Request> requests() const;

private:
    mutable std::mutex mutex_;
    std::function<bool(const std::string&)> decider_;
    RecordList<Request> requests_;
};

}  // namespace kivo
