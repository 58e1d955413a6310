/*
 * Runs libcurl's global set-up behind a once flag, which the optional exit handler goes through as
 * well.
 */
#include "platform/net/CurlGlobal.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

namespace kivo {

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void finishCurlSetUpAtExit() {
    static std::once_flag once;
    std::call_once(once, [] { std::atexit([] { initCurlOnce(); }); });
}

}  // namespace kivo
