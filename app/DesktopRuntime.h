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

// Takes the home for this process: an exclusive lock on "Library/palisk.lock" in it, held until the
// process ends, so that no two palisk processes share one home. Call before anything reads or
// writes there. False, with what is wrong in problem, when the home is no folder, cannot be made, or
// another palisk holds it.
bool lockHome(const std::string& home, std::string* problem);

// Ends the application from any thread with the given exit code, without the lifecycle steps.
void exitApplication(int code);

}  // namespace kivo
