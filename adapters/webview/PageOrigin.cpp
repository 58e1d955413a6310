#include "adapters/webview/PageOrigin.h"

#include <filesystem>
#include <string_view>

#include "core/tools/JsonWriter.h"
#include "core/tools/KivoSDK_Tool.h"
#include "platform/foundation/AppEnvironment.h"

namespace kivo {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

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
    const std::string path = percentDecoded(rest);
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

bool endsAddress(char c) {
    return std::string_view(" \t\r\n\"'<>()[]{},").find(c) != std::string_view::npos;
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
    if (!frame.mainFrame) return std::string("not the main frame");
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
    if (frame.securityOrigin.protocol.empty()) return "(no origin)";
    return frame.securityOrigin.description();
}

namespace {

std::string plainWithoutQueries(const std::string& text);

std::optional<std::string> jsonWithoutQueries(const std::string& text, int depth);

// Strings of a JSON value cut in place; true when one changed.
bool cutStrings(Json& value, int depth) {
    if (depth > 32) return false;
    bool changed = false;
    if (value.is_object() || value.is_array()) {
        for (auto& v : value) changed = cutStrings(v, depth + 1) || changed;
    } else if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        std::string cut = jsonWithoutQueries(s, depth + 1).value_or(plainWithoutQueries(s));
        if (cut != s) {
            value = std::move(cut);
            changed = true;
        }
    }
    return changed;
}

// Nothing when the text is no JSON object or array.
std::optional<std::string> jsonWithoutQueries(const std::string& text, int depth) {
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || (text[start] != '{' && text[start] != '[')) return std::nullopt;
    auto parsed = KivoSDK_Tool::getJsonWithStr(text);
    if (!parsed || !(parsed->is_object() || parsed->is_array())) return std::nullopt;
    if (!cutStrings(*parsed, depth)) return text;
    return writeJson(*parsed, JsonStyle::prettyOneLine);
}

}  // namespace

std::string withoutUrlQueries(const std::string& text) {
    if (text.find('?') == std::string::npos) return text;
    return jsonWithoutQueries(text, 0).value_or(plainWithoutQueries(text));
}

namespace {

std::string plainWithoutQueries(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t mark = text.find("://", i);
        size_t escaped = text.find(":\\/\\/", i);
        size_t at = std::min(mark, escaped);
        if (at == std::string::npos) break;
        at += at == mark ? 3 : 5;
        out.append(text, i, at - i);
        // The address runs to a character that cannot be in it, or to an escaped quote.
        size_t end = at;
        while (end < text.size() && !endsAddress(text[end]) &&
               !(text[end] == '\\' && end + 1 < text.size() && text[end + 1] == '"'))
            ++end;
        const std::string_view address(text.data() + at, end - at);
        const size_t query = address.find('?');
        if (query == std::string_view::npos) {
            out.append(address);
        } else {
            out.append(address.substr(0, query));
            const size_t fragment = address.find('#', query);
            if (fragment != std::string_view::npos) out.append(address.substr(fragment));
        }
        i = end;
    }
    out.append(text, i, std::string::npos);
    return out;
}

}  // namespace

}  // namespace kivo
