#pragma once

#include <memory>
#include <string>

#include "platform/dispatch/Clock.h"

namespace kivo::test {

// Every test process gets a fresh temporary bundle and home and a manual clock, installed by the
// shared test main before any test runs.
std::string bundleDir();
std::string homeDir();
ManualClock& clock();

// Writes a file into the test bundle (creating folders) and returns its path.
std::string writeBundleFile(const std::string& relativePath, const std::string& contents);

}  // namespace kivo::test
