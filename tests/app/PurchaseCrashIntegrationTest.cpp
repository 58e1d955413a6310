// A paid purchase survives palisk being killed at any step: purchases through kivo/pay against
// kivo-sandbox, palisk killed with SIGKILL at named points (the simulated store's kill hook, a
// verification held at the backend, the purchase's answer), then relaunched on the same home with
// the backend up.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <memory>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"
#include "tests/app/PaliskSession.h"
#include "tests/support/Polling.h"
#include "tests/support/SandboxBackend.h"

using kivo::Json;
using kivo::test::answerTo;
using kivo::test::eventually;
using kivo::test::LiveChild;
using kivo::test::paliskHome;
using kivo::test::SandboxBackend;

namespace {

namespace fs = std::filesystem;

// palisk on the test bundle and home with the manual clock; storeKill, when given, arms the
// simulated store's kill hook.
std::unique_ptr<LiveChild> launch(const std::string& storeKill = "") {
    auto palisk = std::make_unique<LiveChild>(
        std::vector<std::string>{KIVO_PALISK_BINARY, "--bundle", kivo::test::testBundle(), "--home",
                                 paliskHome(), "--manual-clock"},
        std::vector<std::string>{"KIVO_SIMULATED_STORE_KILL=" + storeKill});
    EXPECT_TRUE(palisk->started());
    return palisk;
}

class PurchaseCrash : public ::testing::Test {
protected:
    void SetUp() override { sandbox = kivo::test::startSandboxForBundle(); }

    static std::string payLine(int callbackId, const std::string& sku) {
        Json args = {{"mainOrder", "apple"},
                     {"productInfo", {{"pay_product_id", sku}, {"extension", "crash"}}}};
        return Json{{"mainOrder", "kivo"},
                    {"subOrder", "pay"},
                    {"callbackId", std::to_string(callbackId)},
                    {"args", args.dump()}}
            .dump();
    }

    // What the store saved: every approval so far, and the transactions still unfinished.
    static Json storeFile() {
        auto text = kivo::readWholeFile(paliskHome() + "/StoreKit/PaymentQueue.json");
        Json saved = text ? Json::parse(*text, nullptr, false) : Json();
        return saved.is_object() ? saved : Json{{"approved", Json::array()}, {"queue", Json::array()}};
    }
    static bool archived(const std::string& orderId) {
        return fs::exists(paliskHome() + "/Documents/Kivo_AppleOrder/" + orderId + ".achiver");
    }
    static bool unfinished(const Json& saved, const std::string& transactionId) {
        for (const Json& t : saved["queue"])
            if (t.value("id", "") == transactionId) return true;
        return false;
    }
    Json backendOrder(const std::string& orderId) const {
        const Json state = sandbox->state();
        for (const Json& o : state["orders"])
            if (o.value("order_id", "") == orderId) return o;
        return Json::object();
    }

    // No approved payment is lost: each is verified by the backend, still archived, or still
    // unfinished in the store (which delivers it again).
    void expectNothingLost() const {
        const Json saved = storeFile();
        for (const Json& payment : saved["approved"]) {
            const std::string order = payment.value("order_id", "");
            const std::string transaction = payment.value("transaction_id", "");
            SCOPED_TRACE(order + " / " + transaction);
            const bool verified = backendOrder(order).value("status", "") == "paid";
            EXPECT_TRUE(verified || archived(order) || unfinished(saved, transaction));
        }
    }
    // After a quiet relaunch every approved payment is verified, and nothing is left over.
    bool settled() const {
        const Json saved = storeFile();
        if (!saved["queue"].empty()) return false;
        for (const Json& payment : saved["approved"]) {
            const std::string order = payment.value("order_id", "");
            if (archived(order) || backendOrder(order).value("status", "") != "paid") return false;
        }
        return true;
    }

    std::unique_ptr<SandboxBackend> sandbox;
};

TEST_F(PurchaseCrash, EveryApprovedPaymentIsVerifiedOnceOrStillKept) {
    enum class By { Store, HeldVerification, Answer };
    struct KillPoint {
        const char* name;
        By by;
        const char* storePoint;
        bool approved;   // the store approved the payment before the kill
        bool mayRepeat;  // the backend may have seen the verification before the kill
    } points[] = {
        {"before the payment is approved", By::Store, "payment", false, false},
        {"between approval and archive", By::Store, "approved", true, false},
        {"between archive and answer", By::Store, "finish", true, true},
        {"during verification", By::HeldVerification, nullptr, true, true},
        {"during the close", By::Answer, nullptr, true, true},
    };
    const char* skus[] = {"com.palisk.demo.gems60", "com.palisk.demo.gems300"};
    int callbackId = 500;
    size_t approvals = 0;
    for (int round = 0; round < 2; ++round) {
        for (const auto& point : points) {
            SCOPED_TRACE(std::string(point.name) + ", round " + std::to_string(round));
            const std::string sku = skus[round];
            const std::string pay = payLine(++callbackId, sku);
            {
                auto palisk = launch(point.by == By::Store ? point.storePoint : "");
                if (point.by == By::HeldVerification) {
                    sandbox->script({"/api/recharge/notify/apple", 200, "", 0, 1, false, true});
                    palisk->send(pay + "\n");
                    ASSERT_TRUE(eventually(
                        [&] { return sandbox->get("/__sandbox/held").json().value("held", 0) >= 1; }));
                    palisk->killWith(SIGKILL);
                    EXPECT_EQ(palisk->endSignal(), SIGKILL) << palisk->stderrText();
                    // The backend takes the verification only after palisk has gone: its answer is lost.
                    sandbox->release(1);
                } else if (point.by == By::Answer) {
                    palisk->send(pay + "\n");
                    auto answer = answerTo(*palisk, std::to_string(callbackId));
                    ASSERT_TRUE(answer);
                    EXPECT_EQ((*answer)["code"], "0");
                    palisk->killWith(SIGKILL);
                    EXPECT_EQ(palisk->endSignal(), SIGKILL) << palisk->stderrText();
                } else {
                    // The store's kill hook ends palisk.
                    palisk->send(pay + "\n");
                    EXPECT_TRUE(palisk->waitForEnd());
                    EXPECT_EQ(palisk->endSignal(), SIGKILL) << palisk->stderrText();
                }
            }
            const Json saved = storeFile();
            if (point.approved) ++approvals;
            ASSERT_EQ(saved["approved"].size(), approvals);
            expectNothingLost();

            // Relaunched with the backend up: the unfinished-order check runs 8 s (manual clock) after
            // launch.
            {
                auto palisk = launch();
                palisk->send(":advance 8\n");
                EXPECT_TRUE(eventually([&] { return settled(); }));
                palisk->send(kivo::test::requestLine("apple", "leakOrder", 9, Json::object()));
                auto leak = answerTo(*palisk, "9");
                ASSERT_TRUE(leak);
                EXPECT_EQ(Json::parse((*leak)["content"].get<std::string>(), nullptr, false),
                          (Json{{"leakOrder", Json::array()}}));
                EXPECT_EQ(palisk->finish(), 0) << palisk->stderrText();
            }
            expectNothingLost();
            if (point.approved) {
                const Json order = backendOrder(saved["approved"].back().value("order_id", ""));
                EXPECT_EQ(order.value("status", ""), "paid");
                EXPECT_EQ(order.value("sku_id", ""), sku);
                const int verifications = order.value("verify_count", 0);
                EXPECT_GE(verifications, 1);
                EXPECT_LE(verifications, point.mayRepeat ? 2 : 1);
            }
        }
    }
    // Every order the backend credited was paid in the store.
    size_t paid = 0;
    const Json state = sandbox->state();
    for (const Json& o : state["orders"]) paid += o.value("status", "") == "paid";
    EXPECT_EQ(paid, approvals);
}

}  // namespace
