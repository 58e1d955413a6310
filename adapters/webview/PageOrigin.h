#pragma once

#include <optional>
#include <string>

#include "core/tools/TraceScrub.h"
#include "platform/webkit/WebKit.h"

namespace kivo {

// Whose scripts may use a page's bridge: any frame of the origin of the address the game opened,
// or for a file address any file inside the app bundle.
class PageOrigin {
public:
    // Nothing for an address without an origin (no scheme, no host).
    static std::optional<PageOrigin> ofAddress(const std::string& url);

    // Why a frame may not use the bridge; nothing when it may.
    std::optional<std::string> refusal(const WKFrameInfo& frame) const;
    bool admits(const WKFrameInfo& frame) const { return !refusal(frame); }

private:
    bool file_ = false;
    WKSecurityOrigin origin_;
};

// The origin of a frame as a console line names it: a file frame by its address without query, an
// opaque origin as "null".
std::string frameOriginText(const WKFrameInfo& frame);

}  // namespace kivo
