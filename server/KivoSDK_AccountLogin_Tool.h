#pragma once

#include <cstdint>

#include "core/routing/KivoSDK_MsgCommiter_Protocol.h"
#include "platform/foundation/Json.h"
#include "server/BackendRequest.h"

// The one request routine of the account logins: exchanges a provider's identity for the backend's
// account token data, which goes back to the sender unchanged.
class KivoSDK_AccountLogin_Tool {
public:
    // Posts params to the login service's API of that index; commiter is answered once, later, on
    // the HTTP completion queue, and the SDK event (10202, 10201 or 30001) follows the answer.
    static void requestAccountTokenWithAccountLoginType(int32_t accountLoginType, const kivo::Json& params,
                                                        const kivo::CommiterPtr& commiter);

    // How a login on that API is answered and reported.
    static kivo::BackendRequest requestFor(int32_t accountLoginType);

    static constexpr int kRefusedCode = 30301;  // the backend refused the login
    static constexpr int kSuccessEvent = 10202;
    static constexpr int kRefusedEvent = 10201;
};
