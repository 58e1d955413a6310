#pragma once

#include "platform/safariservices/SafariServices.h"
#include "platform/webkit/WebKit.h"

namespace kivo {

// The engines WebKitGTK gives palisk: pages with their script bridge, and browser views.
struct WebEngineFactories {
    WKWebViewEngineFactory page;
    SFSafariViewControllerEngineFactory browser;
};

// Starts GTK on the main thread and hands the main queue's waiting to the GLib main loop; one web
// context serves every view. False, with a console line, when GTK cannot start (no display).
// Main thread; the first successful start is kept, later calls give the same factories.
bool startWebKitGtk(WebEngineFactories& out);

}  // namespace kivo

// The entry of the loadable module that palisk opens for its first page.
extern "C" bool palisk_webkitgtk_start(kivo::WebEngineFactories* out);
