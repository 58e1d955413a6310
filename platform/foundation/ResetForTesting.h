#pragma once

#include <functional>

namespace kivo {

// Between two tests of one process every singleton goes back to its state in a new process. Each
// registers its reset where it is made, so that a new singleton cannot be left out; the app never
// runs them.
//
// Resets run stage by stage in this order: partner processors first, while the stand-ins they
// unsubscribe from are still installed; then the flows, the backend client and the core; the
// stand-ins last. Within a stage the last registered runs first, as destructors would.
enum class ResetStage { Partner, Flow, Server, Core, Platform };

// Any thread. Returns true, so that a namespace-scope constant can register.
bool addResetForTesting(ResetStage stage, std::function<void()> reset);

// Only between tests, once no other thread is at work. A singleton that another's reset makes
// registers as usual.
void runResetsForTesting();

// The singleton just made, with its resetForTesting() registered:
//   static auto* s = withResetForTesting(ResetStage::Core, new T());
template <class T>
T* withResetForTesting(ResetStage stage, T* made) {
    addResetForTesting(stage, [made] { made->resetForTesting(); });
    return made;
}

}  // namespace kivo

// Registers, when the library is loaded, the reset of state that has no instance to make (a
// class's static flags): KIVO_RESET_FOR_TESTING(ResetStage::Partner, [] { T::resetForTesting(); });
#define KIVO_RESET_FOR_TESTING(stage, reset) KIVO_RESET_FOR_TESTING_AT(stage, reset, __LINE__)
#define KIVO_RESET_FOR_TESTING_AT(stage, reset, line) KIVO_RESET_FOR_TESTING_NAMED(stage, reset, line)
#define KIVO_RESET_FOR_TESTING_NAMED(stage, reset, line)               \
    [[maybe_unused]] static const bool kivo_reset_for_testing_##line = \
        ::kivo::addResetForTesting(stage, reset)
