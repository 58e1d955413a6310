#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/ResetForTesting.h"

namespace kivo {
namespace {

// Kept for the life of the process: the registered resets outlive the test and run after every
// later one, where they only clear this list again.
std::vector<std::string>& ran() {
    static auto* r = new std::vector<std::string>();
    return *r;
}

struct Recorded {
    explicit Recorded(std::string recordedName) : name(std::move(recordedName)) {}
    void resetForTesting() { ran().push_back(name); }
    std::string name;
};

TEST(ResetForTesting, StagesRunPartnersFirstAndTheLastMadeFirstWithinAStage) {
    // Run once first, so that only what this test registers is recorded below.
    runResetsForTesting();
    ran().clear();
    withResetForTesting(ResetStage::Platform, new Recorded("platform"));
    withResetForTesting(ResetStage::Core, new Recorded("core made first"));
    addResetForTesting(ResetStage::Partner, [] {
        ran().push_back("partner");
        // A singleton that a reset makes registers like any other, in a later stage too.
        static auto* made = withResetForTesting(ResetStage::Core, new Recorded("core made by a reset"));
        (void)made;
    });
    withResetForTesting(ResetStage::Core, new Recorded("core made last"));
    withResetForTesting(ResetStage::Server, new Recorded("server"));

    runResetsForTesting();

    EXPECT_EQ(ran(), (std::vector<std::string>{"partner", "server", "core made by a reset", "core made last",
                                               "core made first", "platform"}));
    ran().clear();
}

}  // namespace
}  // namespace kivo
