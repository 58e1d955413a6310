#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "adapters/storekit/KivoSDK_ApplePay_Check_UnFinishOrder.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/tools/KivoSDK_Tool.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/adapters/storekit/StoreKitTestSupport.h"

using kivo::CommiterPtr;
using kivo::Json;
using kivo::OptText;
using kivo::test::ScriptedHandler;
using Check = KivoSDK_ApplePay_Check_UnFinishOrder;
using Model = KivoSDK_AppleOrder_Model;

namespace {

// The backend's verification is stood in for by a scripted orderVerify/apple handler that keeps
// each reply object; the real apple/closeOrder handler is registered by the component.
class UnfinishedOrderCheck : public kivo::test::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        engine = kivo::test::EngineRecorder::install();
        KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
        verify = ScriptedHandler::reg(
            "orderVerify", "apple", [this](const OptText&, const OptText& msg, const CommiterPtr& commiter) {
                pending.push_back({msg, commiter});
            });
    }
    void TearDown() override { kivo::UnityFrameworkSlot::set(nullptr); }

    static void archive(const std::string& orderId, const std::string& timestamp) {
        auto r = std::make_shared<Model>();
        r->order_id = orderId;
        r->productId = "gems60";
        r->receiptData = "R-" + orderId;
        r->payment = "0.99";
        r->payment_code = "USD";
        r->timestamp = timestamp;
        Model::saveOrderInfo(r);
    }

    // Answers the oldest outstanding verification as the backend's handler does on success.
    void verifyOk() {
        auto [msg, commiter] = pending.front();
        pending.erase(pending.begin());
        const Json args = kivo::test::parsedText(msg);
        commiter->commitCallbackMsg(
            KivoSDK_Tool::getJsonStrWithDic(Json{{"verify_result", "1"}, {"order_id", args["order_id"]}}));
        KivoSDK::ShareInstance().receiveEngineMsg(
            std::string("apple"), std::string("closeOrder"),
            KivoSDK_Tool::getJsonStrWithDic(Json{{"order_id", args["order_id"]}}),
            KivoSDK_MsgCommiter_Base::initWithCallbackId(9990, std::string("apple"),
                                                         std::string("closeOrder"), std::string("")));
    }

    std::shared_ptr<kivo::test::EngineRecorder> engine;
    std::shared_ptr<ScriptedHandler> verify;
    std::vector<std::pair<OptText, CommiterPtr>> pending;
};

TEST_F(UnfinishedOrderCheck, NothingArchivedEndsQuietlyAfterTheDelay) {
    std::filesystem::remove_all(archiveFolder());
    events.clear();
    Check::shareInstance().checkUnFinishOrder();
    EXPECT_TRUE(std::filesystem::is_directory(archiveFolder()));
    kivo::test::clock().advance(8.0);
    EXPECT_TRUE(verify->calls().empty());
    for (const auto& e : events.events()) {
        if (e.code.rfind("103", 0) == 0) ADD_FAILURE() << e.code << " " << e.text;
    }
    ASSERT_TRUE(Check::shareInstance().o_unFinishOrders());
    EXPECT_TRUE(Check::shareInstance().o_unFinishOrders()->empty());
}

TEST_F(UnfinishedOrderCheck, SendsArchivedOrdersOneAtATimeAndDeletesVerifiedOnes) {
    archive("o-1", "1767225000");
    archive("o-2", "1767225000");
    events.clear();
    kivo::test::CommitRecorder commits;
    Check::shareInstance().checkUnFinishOrder();
    kivo::test::clock().advance(7.9);
    EXPECT_TRUE(verify->calls().empty());
    kivo::test::clock().advance(0.1);
    ASSERT_EQ(verify->calls().size(), 1u);
    const Json first = kivo::test::parsedText(verify->calls()[0].msg);
    const std::string firstId = first["order_id"];
    EXPECT_EQ(first, (Json{{"receiptData", "R-" + firstId},
                           {"order_id", firstId},
                           {"payment_code", "USD"},
                           {"payment", "0.99"},
                           {"_pay_state", "leak"}}));
    auto* reply = dynamic_cast<KivoSDK_ApplePay_Check_UnFinishOrder_MsgCommiter*>(pending[0].second.get());
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->o_callbackId(), 999);
    EXPECT_EQ(reply->o_mainOrder(), "orderVerify");
    EXPECT_EQ(reply->o_subOrder(), "apple");
    ASSERT_EQ(events.withCode(10312).size(), 1u);
    EXPECT_EQ(events.withCode(10312)[0].text,
              "【苹果支付-支付-成功-未验证】 订单信息：sku_id-> gems60,order_id->" + firstId +
                  ",timestamp->1767225000");

    kivo::test::clock().advance(60);
    EXPECT_EQ(verify->calls().size(), 1u);  // the second waits for the first's answer
    events.clear();
    verifyOk();
    // The check's own deletion, then the close message finding the file already gone.
    ASSERT_EQ(verify->calls().size(), 2u);
    EXPECT_EQ(eventCodes(), (std::vector<int>{10314, 10312, 10315}));
    EXPECT_FALSE(std::filesystem::exists(archivePath(firstId)));
    verifyOk();
    EXPECT_TRUE(Model::checkLeakFromArchiverFile()->empty());
    EXPECT_EQ(verify->calls().size(), 2u);
    // The reply objects answer nobody but the commit listeners.
    EXPECT_TRUE(engine->messages().empty());
    ASSERT_GE(commits.commits().size(), 2u);
    EXPECT_EQ(commits.commits()[0].mainOrder, "orderVerify");
}

// Only an old order the backend definitely refused goes: an answer of HTTP 200 to 299 whose code is
// a whole number other than 0 (the server's failure), 200 and the signature time-out. An offline
// week, a failing server, a "come back later", a wrong address or a proxy's page, a route that
// failed, a clock out of step or a time stamp that cannot be read keeps it for the next launch.
TEST_F(UnfinishedOrderCheck, AFailedVerificationDeletesOnlyOldOrdersTheBackendRefused) {
    const int64_t now = 1767225600;
    const std::string week = std::to_string(now - 604800), older = std::to_string(now - 604801);
    struct Reply {
        long status;
        std::optional<int64_t> code;
    };
    struct Case {
        std::string orderId;
        std::optional<std::string> timestamp;
        int code;
        std::optional<Reply> reply;  // what the backend answered, when it did
        bool deleted;
    } cases[] = {
        {"refused-week", week, 30301, Reply{200, 10401}, false},
        {"refused-older", older, 30301, Reply{200, 10401}, true},
        {"refused-older-299", older, 30301, Reply{299, 5}, true},
        {"not-found", older, 30301, Reply{404, 10401}, false},
        {"come-back-later", older, 30301, Reply{429, 10401}, false},
        {"redirect-page", older, 30301, Reply{300, 5}, false},
        {"refusal-in-server-error", older, 30301, Reply{500, 10401}, false},
        {"server-failure-code", older, 30301, Reply{200, 0}, false},
        {"refused-no-number", std::string("soon"), 30301, Reply{200, 10401}, false},
        {"refused-no-time", std::nullopt, 30301, Reply{200, 10401}, false},
        {"sign-time-out", older, 30301, Reply{200, 10022}, false},
        {"server-error", older, 30301, Reply{500, std::nullopt}, false},
        {"bad-gateway", older, 30301, Reply{502, 502}, false},
        {"no-code", older, 30301, Reply{200, std::nullopt}, false},
        {"offline", older, 30001, std::nullopt, false},
        {"unrouted", older, 10003, std::nullopt, false},
        {"uninitialised", older, 10100, std::nullopt, false},
        {"malformed", older, 10101, std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto r = std::make_shared<Model>();
        r->order_id = c.orderId;
        r->productId = "gems60";
        r->receiptData = "R";
        r->timestamp = c.timestamp;
        ASSERT_TRUE(Model::saveOrderInfo(r));
    }
    events.clear();
    Check::shareInstance().checkUnFinishOrder();
    kivo::test::clock().setNow(double(now));
    kivo::test::clock().advance(8.0);
    kivo::test::clock().setNow(double(now));
    while (!pending.empty()) {
        auto [msg, commiter] = pending.front();
        pending.erase(pending.begin());
        const std::string id = kivo::test::parsedText(msg)["order_id"];
        for (const auto& c : cases) {
            if (c.orderId != id) continue;
            auto* witness = dynamic_cast<kivo::BackendReplyWitness*>(commiter.get());
            ASSERT_NE(witness, nullptr);
            if (c.reply) witness->backendReplied(c.reply->status, c.reply->code);
            commiter->commitFail(c.code, std::string("the handler's text"));
        }
    }
    EXPECT_EQ(verify->calls().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orderId);
        EXPECT_EQ(std::filesystem::exists(archivePath(c.orderId)), !c.deleted);
    }
    auto old = events.withCode(10316);
    ASSERT_EQ(old.size(), 2u);
    EXPECT_NE(
        old[0].text.find("【苹果支付-支付-成功-未验证】 订单信息：sku_id-> gems60,order_id->refused-older"),
        std::string::npos);
}

// An archive need not be named by its order id: a verified one is deleted by the file it was read
// from, and the close message then finds the order's own name already gone.
TEST_F(UnfinishedOrderCheck, AVerifiedArchiveUnderAnotherNameIsDeletedByItsOwnFile) {
    archive("o-7", "1767225000");
    std::filesystem::rename(archivePath("o-7"), archiveFolder() + "/o-7.achiver.old");
    events.clear();
    Check::shareInstance().checkUnFinishOrder();
    kivo::test::clock().advance(8.0);
    ASSERT_EQ(pending.size(), 1u);
    verifyOk();
    EXPECT_FALSE(std::filesystem::exists(archiveFolder() + "/o-7.achiver.old"));
    std::vector<int> archiveEvents;
    for (int code : eventCodes())
        if (code / 10 == 1031) archiveEvents.push_back(code);
    EXPECT_EQ(archiveEvents, (std::vector<int>{10312, 10315, 10314, 10315}));
    EXPECT_TRUE(Model::checkLeakFromArchiverFile()->empty());
}

}  // namespace
