#include <gtest/gtest.h>

#include "adapters/storekit/KivoSDK_AppTransaction.h"
#include "adapters/storekit/KivoSDK_ApplePay_CPS.h"
#include "core/KivoNotifications.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/storekit/AppTransaction.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

using kivo::AppTransactionError;
using kivo::AppTransactionVerificationResult;
using kivo::SimulatedAppTransactionService;
using Cps = KivoSDK_ApplePay_CPS;

namespace {

constexpr double kPreorder = 1735689600.0 + 3723;  // 2025-01-01 01:02:03 UTC

AppTransactionVerificationResult record(bool verified, std::optional<double> preorder) {
    AppTransactionVerificationResult r;
    r.verified = verified;
    r.transaction.originalPurchaseDate = 1767225600.0;
    r.transaction.preorderDate = preorder;
    if (!verified) r.verificationError = "invalid signature";
    return r;
}

class PreOrderReport : public ::testing::Test {
protected:
    void SetUp() override {
        service = std::make_shared<SimulatedAppTransactionService>();
        kivo::AppTransactionService::install(service);
    }
    static kivo::UserDefaults& defaults() { return kivo::UserDefaults::standardUserDefaults(); }
    static std::optional<int64_t> counter() {
        auto v = defaults().objectForKey(Cps::kCheckCountKey);
        if (!v) return std::nullopt;
        return defaults().integerForKey(Cps::kCheckCountKey);
    }
    static void laterRun() { defaults().setBool(true, "KivoSDKLaunchedBefore"); }
    static void networkChange() {
        kivo::NotificationCenter::defaultCenter().post(KivoNotification_NetworkChange);
    }
    static void settle(double seconds) {
        kivo::test::clock().advance(seconds);
        kivo::WorkQueue::global().waitUntilIdle();
    }

    std::shared_ptr<SimulatedAppTransactionService> service;
    kivo::test::EventBusRecorder events;
};

TEST_F(PreOrderReport, TheCounterAllowsSevenChecks) {
    struct Case {
        std::optional<int64_t> stored;
        bool want;
        int64_t after;
    } cases[] = {{std::nullopt, true, 1}, {0, true, 1}, {6, true, 7}, {7, false, 7}, {40, false, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or(-1));
        if (c.stored)
            defaults().setInteger(*c.stored, Cps::kCheckCountKey);
        else
            defaults().removeObjectForKey(Cps::kCheckCountKey);
        EXPECT_EQ(Cps::shouldRunPreOrderCheck(), c.want);
        EXPECT_EQ(counter(), c.after);
    }
}

TEST_F(PreOrderReport, ALaterRunReportsThreeSecondsAfterStartUpOffTheMainThread) {
    laterRun();
    service->setOutcome(record(true, kPreorder));
    Cps component;
    EXPECT_TRUE(component.b_InitData());
    EXPECT_EQ(counter(), 1);
    settle(2.9);
    EXPECT_TRUE(service->journal().calls().empty());
    settle(0.1);
    ASSERT_EQ(service->journal().calls().size(), 1u);
    EXPECT_NE(service->journal().calls()[0].thread, std::this_thread::get_id());
    auto reported = events.withCode(KivoSDK_AppTransaction::kEventVerifiedPreOrder);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].text, "2025-01-01 01:02:03 +0000");

    // Network changes of a later run are not watched.
    networkChange();
    settle(3);
    EXPECT_EQ(service->journal().calls().size(), 1u);
}

TEST_F(PreOrderReport, ALaterRunPastTheSeventhCheckDoesNothing) {
    laterRun();
    defaults().setInteger(7, Cps::kCheckCountKey);
    Cps component;
    component.b_InitData();
    settle(3);
    EXPECT_TRUE(service->journal().calls().empty());
    EXPECT_EQ(counter(), 7);
}

TEST_F(PreOrderReport, TheFirstRunChecksOnEveryNetworkChange) {
    Cps component;
    component.b_InitData();
    settle(3);
    EXPECT_TRUE(service->journal().calls().empty());
    EXPECT_EQ(counter(), std::nullopt);

    for (int i = 0; i < 3; ++i) networkChange();
    EXPECT_EQ(counter(), 3);
    settle(3);
    EXPECT_EQ(service->journal().calls().size(), 3u);
}

TEST_F(PreOrderReport, AFirstRunWithoutAppTransactionsSchedulesNothing) {
    service->setAvailable(false);
    Cps component;
    component.b_InitData();
    networkChange();
    settle(3);
    EXPECT_EQ(counter(), std::nullopt);
    EXPECT_TRUE(service->journal().calls().empty());
}

TEST_F(PreOrderReport, ALaterRunWithoutAppTransactionsSchedulesNothing) {
    laterRun();
    service->setAvailable(false);
    Cps component;
    component.b_InitData();
    settle(3);
    EXPECT_EQ(counter(), std::nullopt);
    EXPECT_TRUE(service->journal().calls().empty());
}

TEST_F(PreOrderReport, EachOutcomeItsEvent) {
    struct Case {
        const char* name;
        kivo::AppTransactionOutcome outcome;
        int wantCode;  // 0: no event
        const char* wantText;
    } cases[] = {
        {"verified", record(true, kPreorder), 10322, "2025-01-01 01:02:03 +0000"},
        {"unverified", record(false, kPreorder), 10323, "2025-01-01 01:02:03 +0000"},
        {"verified, no pre-order", record(true, std::nullopt), 0, ""},
        {"unverified, no pre-order", record(false, std::nullopt), 0, ""},
        {"failed", AppTransactionError{"The network connection was lost."}, 10324,
         "Failed to fetch app transaction: The network connection was lost."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        service->setOutcome(c.outcome);
        KivoSDK_AppTransaction().reportPreOrderDate();
        auto all = events.events();
        if (c.wantCode == 0) {
            EXPECT_TRUE(all.empty());
            continue;
        }
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].code, std::to_string(c.wantCode));
        EXPECT_EQ(all[0].text, c.wantText);
    }
}

}  // namespace
