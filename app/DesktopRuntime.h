#pragma once

#include <string>

namespace kivo {

// Plays the platform's part for palisk: creates the application delegate by class name, runs the
// main queue on the main thread and drives the lifecycle (launch and activation at start;
// resignation, background and termination on SIGTERM, SIGINT or when the engine quits).
// Returns the process's exit code.
int runApplication(int argc, char** argv, const std::string& delegateClassName);

// Makes a manual clock the process clock; call before runApplication. Time then moves only when
// the engine advances it (the host's advance_clock service), as in tests.
void useManualClock();

// Ends the application from any thread with the given exit code, without the lifecycle steps.
void exitApplication(int code);

}  // namespace kivo
