#pragma once

#include <cstdint>

#include "core/tools/Values.h"

// How a web page or a browser view is shown; filled from the webView messages' arguments.
struct KivoSDK_WebViewStyleInfo {
    kivo::OptText o_title;
    kivo::OptText o_webUrlStr;
    bool o_isEncoding = false;
    int32_t o_orientationType = 0;  // 0 portrait, 1 landscape
    bool o_isNavBar = true;

    // A copy carries everything but the encode flag, which only the page's loading reads.
    KivoSDK_WebViewStyleInfo copy() const {
        KivoSDK_WebViewStyleInfo c;
        c.o_title = o_title;
        c.o_webUrlStr = o_webUrlStr;
        c.o_orientationType = o_orientationType;
        c.o_isNavBar = o_isNavBar;
        return c;
    }
};
