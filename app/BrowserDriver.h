#pragma once

namespace kivo {

// The player taps the close button of the browser view on top; false when none is shown. Main
// thread.
bool tapBrowserCloseButton();

}  // namespace kivo
