/*
 * Registers scripted handlers under pairs of main and sub orders, sends messages through the
 * shared dispatcher and checks which handler ran and what came back. A RecordingCommiter collects
 * answers directly, while the base commiter turns each commit into a notification that a
 * CommitRecorder or a registered listener picks up. The dispatcher is shared by all these tests
 * and none of them resets it, so each test uses its own order pairs to keep registrations from
 * colliding.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/KivoNotifications.h"
#include "core/KivoSDK.h"
#include "core/routing/KivoSDK_MsgCommiter_Base.h"
#include "core/routing/KivoSDK_MsgCommiter_Listener.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "tests/support/Recorders.h"

using kivo::OptText;
using kivo::test::CommitRecorder;
using kivo::test::RecordingCommiter;
using kivo::test::ScriptedHandler;

namespace {

// Returns the reply object so the caller can read its answers right after the dispatch. This
// relies on the handlers used here answering inside the call.
std::shared_ptr<RecordingCommiter> route(const OptText& mainOrder, const OptText& subOrder,
                                         const OptText& msg = {}) {
    auto commiter = std::make_shared<RecordingCommiter>();
    KivoSDK_MsgDispather::ShareInstance().dealMsgWithMainOrder(mainOrder, subOrder, msg, commiter);
    return commiter;
}

TEST(Routing, HandlersOfOneMainOrderShareOneMainDealer) {
    auto& dispatcher = KivoSDK_MsgDispather::ShareInstance();
    ScriptedHandler::reg("routeA", "one", ScriptedHandler::answer("1"));
    ScriptedHandler::reg("routeA", "two", ScriptedHandler::answer("2"));

    auto dealer = dispatcher.mainDealer("routeA");
    ASSERT_NE(dealer, nullptr);
    EXPECT_EQ(dealer->o_mainOrder(), "routeA");
    // A count of 2 shows that the second registration joined the existing dealer and did not
    // replace it. The exact number holds only while no other test registers under routeA.
    EXPECT_EQ(dealer->subDealerCount(), 2u);
    // at(0) throws when nothing was answered, so a lost message fails the test and does not read
    // past the end.
    EXPECT_EQ(route("routeA", "two")->answers().at(0).text, "2");
}

TEST(Routing, LaterRegistrationReplacesTheEarlierHandler) {
    auto first = ScriptedHandler::reg("routeB", "x", ScriptedHandler::answer("first"));
    auto second = ScriptedHandler::reg("routeB", "x", ScriptedHandler::answer("second"));

    auto answers = route("routeB", "x", std::string("{}"))->answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, "second");
    // The test still holds the replaced handler, so it can show that the message never reached it.
    EXPECT_TRUE(first->calls().empty());
    ASSERT_EQ(second->calls().size(), 1u);
    EXPECT_EQ(second->calls()[0].subOrder, "x");
    EXPECT_EQ(second->calls()[0].msg, "{}");
}

TEST(Routing, UnknownOrdersFailWith10003) {
    // Makes "sys" a known main order, so the last two cases get past the main lookup and fail on
    // the sub order. "Sys" still fails on the main order.
    ScriptedHandler::reg("sys", "known", ScriptedHandler::answer("ok"));
    struct Case {
        OptText mainOrder, subOrder;
        std::string text;
    } cases[] = {
        {"nope", "known", "平台未发现mainOrder->nope"},
        {std::nullopt, std::nullopt, "平台未发现mainOrder->(null)"},
        {"Sys", "known", "平台未发现mainOrder->Sys"},  // orders are case-sensitive
        {"sys", "unknown", "平台未注册协议sys-unknown"},
        {"sys", std::nullopt, "平台未注册协议sys-(null)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto answers = route(c.mainOrder, c.subOrder)->answers();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_FALSE(answers[0].success);
        EXPECT_EQ(answers[0].code, 10003);
        EXPECT_EQ(answers[0].text, c.text);
    }
}

TEST(Routing, ExceptionInHandlerAnswers10100OnlyAnUnansweredRequest) {
    ScriptedHandler::reg("boom", "std", [](const OptText&, const OptText&, const kivo::CommiterPtr&) {
        throw std::runtime_error("kaboom");
    });
    // An int has no what() text, so the answer falls back to "unknown exception".
    ScriptedHandler::reg("boom", "other",
                         [](const OptText&, const OptText&, const kivo::CommiterPtr&) { throw 42; });
    // Answers twice before throwing. Exactly two answers must remain, as a third would be the
    // dispatcher's 10100 on top of a request already answered.
    ScriptedHandler::reg("boom", "answered", [](const OptText&, const OptText&, const kivo::CommiterPtr& c) {
        c->commitCallbackMsg(std::string("partial"));
        c->commitCallbackMsg(std::string("done"));
        throw std::runtime_error("kaboom");
    });

    auto answers = route("boom", "std")->answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].code, 10100);
    EXPECT_EQ(answers[0].text, "KivoSDK_Msg Deal Msg:boom-std Error[kaboom]");

    answers = route("boom", "other")->answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].code, 10100);
    EXPECT_EQ(answers[0].text, "KivoSDK_Msg Deal Msg:boom-other Error[unknown exception]");

    // A handler that answers at every stage keeps its answers, and gets no extra one.
    answers = route("boom", "answered")->answers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].text, "done");

    // Repeats the check with the base commiter, whose commits are seen only as notifications, so
    // the recorder has to exist before the dispatch.
    CommitRecorder recorder;
    KivoSDK_MsgDispather::ShareInstance().dealMsgWithMainOrder(
        std::string("boom"), std::string("answered"), {},
        KivoSDK_MsgCommiter_Base::initWithCallbackId(7, "boom", "answered", {}));
    auto commits = recorder.commits();
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[1].status, "200");
}

TEST(Routing, RoutingWithoutReplyObjectStillRunsTheHandler) {
    auto handler = ScriptedHandler::reg("quiet", "x", ScriptedHandler::answer("ok"));
    KivoSDK_MsgDispather::ShareInstance().dealMsgWithMainOrder(std::string("quiet"), std::string("x"), {},
                                                               nullptr);
    // With neither a handler nor a reply object, the 10003 failure has nowhere to go, and the call
    // must still return normally.
    KivoSDK_MsgDispather::ShareInstance().dealMsgWithMainOrder(std::string("none"), std::string("x"), {},
                                                               nullptr);
    EXPECT_EQ(handler->calls().size(), 1u);
}

TEST(CommitNotification, EveryBaseCommitPostsOnceWithTextStatus) {
    CommitRecorder recorder;
    auto base = KivoSDK_MsgCommiter_Base::initWithCallbackId(5, "order", "createOrder", "{}");
    // One commiter may commit repeatedly, and each commit is posted: success as status "200",
    // failure as its code in text, so 30301 becomes "30301". A missing result or order arrives as
    // empty text.
    base->commitCallbackMsg(std::string("done"));
    base->commitFail(30301, std::nullopt);
    KivoSDK_MsgCommiter_Base().commitCallbackMsg(std::nullopt);

    auto commits = recorder.commits();
    ASSERT_EQ(commits.size(), 3u);
    EXPECT_EQ(commits[0].mainOrder, "order");
    EXPECT_EQ(commits[0].subOrder, "createOrder");
    EXPECT_EQ(commits[0].status, "200");
    EXPECT_EQ(commits[0].result, "done");
    EXPECT_EQ(commits[1].status, "30301");
    EXPECT_EQ(commits[1].result, "");
    EXPECT_EQ(commits[2].mainOrder, "");
    EXPECT_EQ(commits[2].subOrder, "");
}

// Keeps the status texts and not just a count, so the test can tell which of two commits arrived.
// value() throws if a notification carries no status.
class CountingListener : public KivoSDK_MsgCommiter_Listener {
public:
    void msgCommiter2EngineSuc(const kivo::Notification& n) override {
        statuses.push_back(n.text("status").value());
    }
    std::vector<std::string> statuses;
};

// Shares the base type that registration accepts but not the listener type, so registering it must
// leave the observer count unchanged.
class NotAListener : public kivo::Object {};

TEST(CommitNotification, OnlyListenersAreRegistered) {
    auto& center = kivo::NotificationCenter::defaultCenter();
    // The dispatcher's commit operation does nothing, so no commit builds a notification for it.
    KivoSDK_MsgDispather::ShareInstance();
    // An observer left behind by an earlier test would also make this baseline nonzero.
    const size_t before = center.observerCount(KivoNotification_MsgCommiter);
    EXPECT_EQ(before, 0u);

    NotAListener other;
    KivoSDK_MsgCommiter_Base::registerMsgCommiterListener(&other);
    EXPECT_EQ(center.observerCount(KivoNotification_MsgCommiter), before);

    CountingListener listener;
    KivoSDK_MsgCommiter_Base::registerMsgCommiterListener(&listener);
    KivoSDK_MsgCommiter_Base::sendMsgCommiterListener("a", "b", 10101, std::string("bad"));
    // Registration takes the address of a local object, so it must end before the listener goes
    // out of scope. The later 200 commit then shows that nothing more is delivered.
    KivoSDK_MsgCommiter_Base::unregisterMsgCommiterListener(&listener);
    KivoSDK_MsgCommiter_Base::sendMsgCommiterListener("a", "b", 200, std::string("ok"));
    EXPECT_EQ(listener.statuses, std::vector<std::string>{"10101"});
}

TEST(Facade, RefusesRequestsBeforeInitialisation) {
    // With a handler in place, the refusal can only come from the initialisation check, not from a
    // failed lookup (10003). The test needs the facade to be uninitialised when it runs.
    auto handler = ScriptedHandler::reg("sys", "version", ScriptedHandler::answer("ok"));
    auto commiter = std::make_shared<RecordingCommiter>();
    KivoSDK::ShareInstance().receiveEngineMsg(std::string("sys"), std::string("version"), {}, commiter);

    auto answers = commiter->answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].code, 10100);
    EXPECT_EQ(answers[0].text, "KivoSDK Init Fail");
    EXPECT_TRUE(handler->calls().empty());
}

}  // namespace
