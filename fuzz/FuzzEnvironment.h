#pragma once

#include <memory>

#include "platform/dispatch/Clock.h"

namespace kivo::fuzz {

// The process as the tests set it up: a fresh temporary bundle and home, a manual clock, an
// engine that drops what it is sent, and a silent console. Made once, on first use.
struct FuzzEnvironment {
    std::shared_ptr<ManualClock> clock;
};
FuzzEnvironment& environment();

// Puts the sample bundle's settings (examples/Demo.app's property lists) into the bundle, so that
// partner handlers get past their settings, without its backend addresses: no input reaches a
// server. Call before the SDK is initialised.
void useSampleSettings();

// Ends the process the way palisk ends, without running static destructors, once the fuzzer
// exits: the SDK's own threads are still running then. Call after the SDK is initialised.
void endWithoutTeardown();

// Lets the main-queue tasks an input queued run, without moving time.
void drainMainQueue();

}  // namespace kivo::fuzz
