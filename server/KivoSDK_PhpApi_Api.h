#pragma once

#include <cstdint>
#include <string>

#include "server/ESeviceType.h"

// The backend's API paths by index, and the request URLs built from them.
class KivoSDK_PhpApi_Api {
public:
    static constexpr int32_t apiCount = 38;

    // The path of an API index; "" for an index outside 0..37.
    static std::string getHttpApi(int32_t index);
    // The service's current base URL (no trailing slash); "" when it has none.
    static std::string getHttpHeadUrlWithType(ESeviceType type);
    // Base URL followed directly by the path.
    static std::string getHttpUrlWithServiceType(ESeviceType type, int32_t index);
};
