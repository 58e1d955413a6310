#pragma once

#include <string>

// Tags of components that another component names among its requirements. Such a component
// lives above the core and the one that requires it does not link it (an absent component fails
// the requirement check at run time), so its tag lives here, where both reach it.
inline const std::string& KivoSDK_WebView_Tag = *new std::string("KivoSDK_WebView");
