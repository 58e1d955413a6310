#include "adapters/webview/PageOrigin.h"

#include <filesystem>
#include <string_view>

#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/PercentEncoding.h"

namespace kivo {
namespace {

// The local path of a file address; nothing for another host than this machine.
std::optional<std::filesystem::path> filePath(const std::string& url) {
    if (WKSecurityOrigin::ofURL(url).protocol != "file") return std::nullopt;
    std::string_view rest(url);
    rest.remove_prefix(rest.find(':') + 1);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost") return std::nullopt;
        rest.remove_prefix(slash);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    // An address that does not decode keeps its text, which then names no file of the bundle.
    const std::string path = percentDecoded(rest).value_or(std::string(rest));
    // A NUL would cut the path short where the engine would not.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return std::nullopt;
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(std::filesystem::path(path).lexically_normal(), ec);
    if (ec) return std::nullopt;
    return canonical;
}

bool insideBundle(const std::filesystem::path& path) {
    std::error_code ec;
    const auto bundle = std::filesystem::weakly_canonical(AppEnvironment::bundlePath(), ec);
    if (ec || bundle.empty()) return false;
    auto b = bundle.begin();
    auto p = path.begin();
    for (; b != bundle.end(); ++b, ++p) {
        // weakly_canonical of a folder may end in an empty element.
        if (b->empty()) continue;
        if (p == path.end() || *p != *b) return false;
    }
    return p != path.end();
}

}  // namespace

std::optional<PageOrigin> PageOrigin::ofAddress(const std::string& url) {
    PageOrigin page;
    page.origin_ = WKSecurityOrigin::ofURL(url);
    if (page.origin_.protocol == "file") {
        page.file_ = true;
        return page;
    }
    if (page.origin_.protocol.empty() || page.origin_.host.empty() || page.origin_.port < 0)
        return std::nullopt;
    return page;
}

std::optional<std::string> PageOrigin::refusal(const WKFrameInfo& frame) const {
    // A frame of the page's origin is the page's, whichever frame it is.
    if (file_) {
        auto path = filePath(frame.request.url);
        if (!path || !insideBundle(*path)) return std::string("not a file of the app bundle");
        return std::nullopt;
    }
    if (frame.securityOrigin != origin_) return std::string("not the page's origin " + origin_.description());
    return std::nullopt;
}

std::string frameOriginText(const WKFrameInfo& frame) {
    if (frame.securityOrigin.protocol == "file") return withoutUrlQueries(frame.request.url);
    if (frame.securityOrigin.protocol.empty())
        return frame.mainFrame || !frame.request.url.empty() ? "null" : "a frame the engine cannot name";
    return frame.securityOrigin.description();
}

}  // namespace kivo
