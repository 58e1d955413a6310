#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/dispatch/Clock.h"
#include "platform/foundation/Json.h"

namespace kivo::test {

// Every test process gets a fresh temporary bundle and home and a manual clock, installed by the
// shared test main before any test runs.
std::string bundleDir();
std::string homeDir();
ManualClock& clock();

// Runs reset after every test, before the singletons' own resets, for process-wide state a test
// or its fixture sets up and the next test must not see (tests also run one after another in one
// process). The shared test main already lets the worker queues finish, drops what is left on the
// main queue, starts every singleton over (each registers its reset where it is made), and
// empties the bundle and home folders.
void afterEachTest(std::function<void()> reset);

// Writes a file into the test bundle (creating folders) and returns its path.
std::string writeBundleFile(const std::string& relativePath, const std::string& contents);

// The app identities, secrets and signature prefix the test configurations share ("KivoSDK_AppInfo").
inline Json testAppInfo() {
    return {{"App_Id", "1001"},       {"App_Secret", "s-login"},
            {"Tool_App_Id", "2001"},  {"Tool_App_Secret", "s-tool"},
            {"Trace_App_Id", "3001"}, {"Trace_App_Secret", "s-trace"},
            {"Sign_Prefix", "pk"}};
}

}  // namespace kivo::test
