#pragma once

#include <cstdint>

// The four backend services. Each name is also its key in the configuration's base-URL sets and
// in the heartbeat manager. Callers may pass any integer; values outside 0..3 name no service.
enum class ESeviceType : int32_t {
    loginUrl = 0,
    payUrl = 1,
    toolUrl = 2,
    traceUrl = 3,
};
