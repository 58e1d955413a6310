/*
 * Plays whole rounds of ProbeCycle, from single-threaded sequences to a race. A cycle is told how
 * many answers to expect, and the round ends with the last of them or with the time-out, whichever
 * comes first. The one call that ends it returns the outcome; every other call returns nothing.
 */
#include "server/ProbeCycle.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using kivo::ProbeCycle;

namespace {

TEST(ProbeCycle, LastAnswerEndsTheRoundWithTheEarliestSuccess) {
    ProbeCycle cycle(3);
    EXPECT_FALSE(cycle.answer("a", false));
    EXPECT_FALSE(cycle.answer("c", true));
    // The third of three answers ends the round. "b" succeeded too, but "c" arrived before it.
    auto outcome = cycle.answer("b", true);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->winner, "c");
    EXPECT_TRUE(cycle.isFinished());
    // The time-out of an ended round changes nothing.
    EXPECT_FALSE(cycle.timeOut());
}

TEST(ProbeCycle, TimeOutEndsTheRoundWithWhatArrivedAndLaterAnswersAreIgnored) {
    struct Case {
        std::vector<std::pair<std::string, bool>> before;
        std::optional<std::string> winner;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{{"a", false}}, std::nullopt},
        {{{"b", true}}, "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.size());
        ProbeCycle cycle(2);
        for (const auto& [candidate, success] : c.before) EXPECT_FALSE(cycle.answer(candidate, success));
        auto outcome = cycle.timeOut();
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->winner, c.winner);
        // For the rows with one earlier answer this is the last expected one, yet the round is
        // already over.
        EXPECT_FALSE(cycle.answer("late", true));
        EXPECT_FALSE(cycle.answer("later", true));
        EXPECT_FALSE(cycle.timeOut());
    }
}

TEST(ProbeCycle, RacingAnswersAndTimeOutHandTheOutcomeOutOnce) {
    for (int round = 0; round < 50; ++round) {
        ProbeCycle cycle(8);
        std::atomic<int> outcomes{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([&, i] {
                if (cycle.answer(std::to_string(i), i % 2 == 0)) ++outcomes;
            });
        }
        threads.emplace_back([&] {
            if (cycle.timeOut()) ++outcomes;
        });
        for (auto& t : threads) t.join();
        // Which thread ends the round can vary, so only the number of outcomes is checked, not the
        // winner.
        EXPECT_EQ(outcomes.load(), 1);
    }
}

}  // namespace
