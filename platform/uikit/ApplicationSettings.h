#pragma once

#include <string>

namespace kivo {

// The link that opens this app's page in the system's settings (through the URL opener).
inline const std::string& UIApplicationOpenSettingsURLString = *new std::string("app-settings:");

}  // namespace kivo
