/*
 * Checks how an analytic event becomes the parameters of a step report, and when such a report
 * goes out. Some tests hand a hand-made notification to stepReportParams and compare the returned
 * JSON; others start the processor with initData, raise events through the SDK or the message
 * tool, and read what reached the fake transport. The processor and the user defaults are shared
 * instances that outlive a test, while the fixture and its transport are built anew for each one.
 * Sent reports are counted after FakeTraceTransport::settle().
 */
#include "server/trace/KivoSDK_Event_internal_processor.h"

#include <gtest/gtest.h>

#include "core/KivoNotifications.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Component_Msg_Event_Tool.h"
#include "core/listeners/KivoSDK_Common_Listener.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "server/trace/KivoSDK_Event_Msg_game_trace_Expand.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/server/trace/FakeTraceTransport.h"

using kivo::Json;
using kivo::test::FakeTraceTransport;
using Processor = KivoSDK_Event_internal_processor;

namespace {

// The code travels as decimal text, so event(10102, "a") carries "10102" and not a number. That is
// why the step expected in a report is text too.
kivo::Notification event(int code, const std::string& text) {
    return {KivoNotification_KivoSDK_Event_Analytic,
            {},
            kivo::UserInfo{{"KivoSDK_Event_Node", kivo::decimal(code)}, {"KivoSDK_Event_Extend", text}}};
}

class StepReporter : public testing::Test {
protected:
    // The property list has to be on disk before Bundle::reload(), which comes last. The version
    // written here, 1.2.3, is the value the first test expects as login_tag.
    void SetUp() override {
        kivo::test::installBackendIdentity();
        kivo::test::writeBundleFile(
            "Info.plist", *kivo::writeXmlPropertyList(Json{{"CFBundleIdentifier", "com.palisk.demo"},
                                                           {"CFBundleShortVersionString", "1.2.3"}}));
        kivo::Bundle::reload();
    }
    FakeTraceTransport service;
};

TEST_F(StepReporter, AnEventBecomesAStepReportUnlessItIsAGameStepAnswer) {
    kivo::UserDefaults::standardUserDefaults().setObject(Json("u-42"), "KivoSDK_UserDefault_User_id");
    struct Case {
        int code;
        std::string text;
        bool reported;
        // Empty means the report must have no protocol entry at all, which the whole-object
        // comparison below enforces. A JSON value is expected unchanged, so the number 7 stays a
        // number.
        std::optional<Json> protocol;
    };
    // The two rows that expect no report hold both "trace" and "gameStep", once joined as
    // trace_gameStep and once apart in the reverse order. Their codes, 10103 and 10105, are not
    // what excludes them: the cut test further down gets a report for 10105.
    const Case cases[] = {
        {10102, R"({"tag":"t","msg":"ok","arg":"","protocol":"user_login"})", true, Json("user_login")},
        {10103, R"({"msg":"core:10003","protocol":"trace_gameStep"})", false, std::nullopt},
        {10105, "【Engine_To_SDK_Msg】\n gameStep sent by trace", false, std::nullopt},
        // "trace" alone is reported.
        {10101, "【SDK_To_Engine_Msg】【trace-gameAd】\n 【param】", true, std::nullopt},
        // "protocol" in a text that is not JSON, or JSON without the entry, adds nothing.
        {10104, "protocol broken {", true, std::nullopt},
        {10102, R"({"protocols":"x"})", true, std::nullopt},
        {10102, R"({"protocol":7})", true, Json(7)},
        // Only the event's own entry counts, whatever it holds; the text must still be whole JSON.
        {10102, R"({"a":{"protocol":"inner","n":[1,{"protocol":2}]},"protocol":{"m":["x"]}})", true,
         Json{{"m", {"x"}}}},
        {10102, R"({"a":{"protocol":"inner"}})", true, std::nullopt},
        {10102, R"([{"protocol":"x"}])", true, std::nullopt},
        {10102, R"({"a":[1,],"protocol":"x"})", true, std::nullopt},
        {10236, "3", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Built directly, without initData or a send, so this checks the content of the report
        // apart from its delivery.
        auto params = Processor::shareInstance().stepReportParams(event(c.code, c.text));
        ASSERT_EQ(params.has_value(), c.reported);
        if (!params) continue;
        // The system information is the base and the step's own entries are laid over it.
        // Comparing the complete object also catches an entry that should not be there, which
        // checks of single keys would miss.
        Json want = Processor::shareInstance().getSysInfoDic();
        want["step"] = kivo::decimal(c.code);
        want["uid"] = "u-42";
        want["login_tag"] = "1.2.3";
        want["extend"] = c.text;
        if (c.protocol) want["protocol"] = *c.protocol;
        EXPECT_EQ(*params, want);
    }
    // No user information, no report; an older numeric user id is sent as text.
    kivo::Notification bare;
    // The name is right and just the user information is left out, so the missing report can't be
    // put down to a wrong notification.
    bare.name = KivoNotification_KivoSDK_Event_Analytic;
    EXPECT_FALSE(Processor::shareInstance().stepReportParams(bare));
    kivo::UserDefaults::standardUserDefaults().setObject(Json(42), "KivoSDK_UserDefault_User_id");
    EXPECT_EQ(Processor::shareInstance().stepReportParams(event(1, ""))->at("uid"), "42");
    // With no stored id the entry is still present and holds empty text; at() would throw if the
    // key were absent.
    kivo::UserDefaults::standardUserDefaults().removeObjectForKey("KivoSDK_UserDefault_User_id");
    EXPECT_EQ(Processor::shareInstance().stepReportParams(event(1, ""))->at("uid"), "");
}

TEST_F(StepReporter, ReportsFromItsStartOnAndNeverRetries) {
    // Must come before initData: the point is that an event raised without a subscription is
    // dropped, not kept for later. The single call counted further down confirms that "before"
    // does not turn up after the start either.
    KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(10001, std::string("before"));
    EXPECT_TRUE(service.calls().empty()) << "events before the start are not reported";

    // No answer is given to any call from here on, so the report sent below counts as lost.
    service.answerAll(std::nullopt);
    Processor::shareInstance().initData();
    Processor::shareInstance().initData();  // once only: one subscription
    KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(10230, std::string("step text"));
    FakeTraceTransport::settle();

    auto calls = service.callsTo(Processor::kStepReportApi);
    // Two subscriptions would give two calls for the one event, so this count is what proves the
    // second initData changed nothing.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].params["step"], "10230");
    EXPECT_EQ(calls[0].params["extend"], "step text");
    // A lost step report is gone: nothing queued, nothing sent again on the heartbeat.
    EXPECT_EQ(KivoSDK_Event_Msg_game_trace_Expand::shareInstance().queueCount(), 0u);
    KivoSDK_Common_Listener::sendCommonAppHearbeat("");
    FakeTraceTransport::settle();
    // Counts calls to all paths, not just the step report's, so the heartbeat must not have caused
    // a request of any kind here.
    EXPECT_EQ(service.calls().size(), 1u);
}

TEST_F(StepReporter, AnEventTextPastTheLimitIsCutAndMarked) {
    // With limit = 16384 the text grows to 1 + 2 * 24576 = 49153 bytes. The leading "x" puts the
    // start of each "é" at an odd offset, so offset 16384 falls on the second byte of one. The cut
    // has to step back to 16383, and the mark must name the full 49153 bytes.
    const size_t limit = 16 * 1024;
    // "é" is two bytes; at an odd limit boundary the cut must not split one.
    std::string text = "x";
    while (text.size() < 3 * limit) text += "é";
    auto params = Processor::shareInstance().stepReportParams(event(10105, text));
    ASSERT_TRUE(params);
    const std::string extend = params->at("extend").get<std::string>();
    const std::string mark = "…[cut, " + std::to_string(text.size()) + " bytes]";
    // Guards the subtraction below: both sizes are unsigned, and a shorter extend would wrap to a
    // huge length.
    ASSERT_GT(extend.size(), mark.size());
    const std::string kept = extend.substr(0, extend.size() - mark.size());
    EXPECT_EQ(extend.substr(kept.size()), mark);
    EXPECT_LE(kept.size(), limit);
    EXPECT_GE(kept.size(), limit - 1);
    EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
    // UTF-8 continuation bytes have the form 10xxxxxx. The first byte left out must therefore
    // start a character: at 16383 it is 0xC3, which masks to 0xC0, while a cut at 16384 would find
    // 0xA9, which masks to 0x80.
    EXPECT_NE(static_cast<unsigned char>(text[kept.size()]) & 0xC0, 0x80) << "cut inside a character";

    // A text within the limit goes whole.
    const std::string whole(limit, 'y');
    // Exactly 16384 bytes still counts as within the limit, so no mark is added.
    EXPECT_EQ(Processor::shareInstance().stepReportParams(event(10105, whole))->at("extend"), whole);
}

// An answer's trace gives its protocol with the event; the report holds what reading the text
// gives, whatever the orders hold.
TEST_F(StepReporter, AnAnswerTraceReportsTheProtocolItsTextHolds) {
    using Tool = KivoSDK_Component_Msg_Event_Tool;
    service.answerAll(1);
    Processor::shareInstance().initData();
    struct Case {
        // Either order may be absent, which differs from empty text; the rows cover a missing main
        // order and a missing sub-order.
        kivo::OptText mainOrder, subOrder;
        bool failure;
    };
    const Case cases[] = {
        {std::string("user"), std::string("login"), false},
        {std::string("us\"er/"), std::string("lo\\g\n"), true},
        {std::nullopt, std::string("info"), false},
        // Bytes that are not UTF-8 are written, and so read, as U+FFFD.
        {std::string("sys"), std::string("a\xff\xc3"), false},
        {std::string("\xe4\xb8"), std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kivo::orNull(c.mainOrder) + "_" + kivo::orNull(c.subOrder));
        // The transport keeps the calls of earlier rows, so each row is measured against the count
        // before it. One more call means one report per answer, and calls.back() is then this
        // row's.
        const size_t before = service.callsTo(Processor::kStepReportApi).size();
        if (c.failure) {
            Tool::sendDealFailMsg(10003, std::string("no"), c.mainOrder, c.subOrder, std::string("{}"),
                                  std::string("t"));
        } else {
            Tool::sendDealSucMsg(std::string("ok"), c.mainOrder, c.subOrder, std::string("{}"),
                                 std::string("t"));
        }
        FakeTraceTransport::settle();
        auto calls = service.callsTo(Processor::kStepReportApi);
        ASSERT_EQ(calls.size(), before + 1);
        const Json& params = calls.back().params;
        // The expected protocol is read back out of the reported text instead of being joined from
        // the orders. The check so covers quotes, line breaks, absent orders and replaced bytes
        // without repeating the rules for writing them.
        auto text = KivoSDK_Tool::getJsonWithStr(params["extend"].get<std::string>());
        ASSERT_TRUE(text && text->contains("protocol"));
        EXPECT_EQ(params["protocol"], (*text)["protocol"]);
    }
}

}  // namespace
