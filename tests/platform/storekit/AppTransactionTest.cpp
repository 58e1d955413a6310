/*
 * Checks that purchase dates are printed in UTC, and that the simulated store answers with a
 * verified app transaction that has no preorder date and carries the test clock's time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/storekit/AppTransaction.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(AppTransaction, DatesAreWrittenInUtc) {
    // The .75 case shows that a fraction is dropped: rounding up would print 2026-01-01 00:00:00.
    // The last case falls on a leap day.
    struct Case {
        double seconds;
        const char* want;
    } cases[] = {{0, "1970-01-01 00:00:00 +0000"},
                 {1767225599.75, "2025-12-31 23:59:59 +0000"},
                 {951782400, "2000-02-29 00:00:00 +0000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(kivo::dateDescription(c.seconds), c.want);
    }
}

TEST(AppTransaction, TheSimulatedStoreAnswersAVerifiedOrdinaryPurchase) {
    kivo::SimulatedAppTransactionService service;
    EXPECT_TRUE(service.isAvailable());
    auto outcome = service.fetchShared();
    // Null when the outcome holds another alternative.
    auto* result = std::get_if<kivo::AppTransactionVerificationResult>(&outcome);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->verified);
    EXPECT_FALSE(result->transaction.preorderDate);
    EXPECT_EQ(result->transaction.originalPurchaseDate,
              std::floor(kivo::test::clock().now()));  // whole seconds
    EXPECT_EQ(service.journal().calls().size(), 1u);
}

}  // namespace
