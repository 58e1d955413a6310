#pragma once

namespace kivo {

// Makes web pages and browser views real where a display is present: the first one shown opens
// the WebKitGTK module beside the executable, which starts GTK and the GLib main loop. Without a
// display (no DISPLAY nor WAYLAND_DISPLAY), or when the module cannot start, they stay simulated,
// with one console line. Main thread, before the first view is made.
void installWebEngineLoader();

}  // namespace kivo
