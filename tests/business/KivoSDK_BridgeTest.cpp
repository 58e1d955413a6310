/*
 * Sends calls through KivoSDK_Bridge to scripted handlers and checks what comes back through the
 * success and failure blocks. Each routed test gives the call blocks that write into a local
 * Outcome, which is read as soon as the call returns, so an answer that came later would fail the
 * test. Traces are collected by an EventBusRecorder that has to exist before the call it observes.
 * One test starts without the initialising fixture, and the last one checks the merging of
 * parameters with no handler involved.
 */
#include "business/KivoSDK_Bridge.h"

#include <gtest/gtest.h>

#include "core/routing/KivoSDK_MsgCommiter_Base.h"
#include "tests/business/BusinessTestSupport.h"

using kivo::Json;
using kivo::OptText;
using kivo::test::EventBusRecorder;
using kivo::test::ScriptedHandler;

namespace {

// Both blocks add to the same counter, so calls == 1 proves that exactly one of them ran, and ran
// once. A failure leaves success false, and a success leaves code at 0.
struct Outcome {
    int calls = 0;
    bool success = false;
    int code = 0;
    OptText text;
};

// The block keeps a reference, so the Outcome must outlive every callback, late ones included.
KivoSDK_SucBlock onSuccess(Outcome& o) {
    return [&o](const OptText& text) {
        ++o.calls;
        o.success = true;
        o.text = text;
    };
}

KivoSDK_FailBlock onFailure(Outcome& o) {
    return [&o](int code, const OptText& text) {
        ++o.calls;
        o.code = code;
        o.text = text;
    };
}

class Bridge : public kivo::test::InitialisedSdk {};

// The literal 9000 holds only if no earlier call has taken an identifier from the counter when
// this test starts.
TEST_F(Bridge, CallIdentifiersCountUpFrom9000AndArgumentsPassAsText) {
    std::vector<std::shared_ptr<KivoSDK_MsgCommiter_Base>> seen;
    auto handler = ScriptedHandler::reg(
        "probe", "echo", [&](const OptText&, const OptText& msg, const kivo::CommiterPtr& c) {
            // A failed cast stores null here, which the ASSERT_TRUE in the checking loop catches
            // before the pointer is used.
            seen.push_back(std::dynamic_pointer_cast<KivoSDK_MsgCommiter_Base>(c));
            c->commitCallbackMsg(msg);
        });

    // A JSON object arrives as text with two spaces before each member and an escaped slash, so
    // x/y becomes x\/y. Plain text is not quoted, and both kinds of absent argument arrive as no
    // text, neither "null" nor "".
    struct Case {
        KivoSDK_Bridge::Args args;
        OptText want;
    } cases[] = {
        {Json{{"a", "1"}, {"b", "x/y"}}, R"({  "a" : "1",  "b" : "x\/y"})"},
        {std::string("plain text"), "plain text"},
        {std::nullopt, std::nullopt},
        {std::optional<Json>(), std::nullopt},
    };
    for (const auto& c : cases) {
        Outcome o;
        KivoSDK_Bridge::CallKivoSDK(std::string("probe"), std::string("echo"), c.args, onSuccess(o),
                                    onFailure(o));
        EXPECT_EQ(o.calls, 1);
        EXPECT_TRUE(o.success);
        EXPECT_EQ(o.text, c.want);
    }
    // These stop the test on a wrong count, because the loop below indexes both lists and cases
    // together.
    ASSERT_EQ(handler->calls().size(), 4u);
    ASSERT_EQ(seen.size(), 4u);
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(seen[i]);
        EXPECT_EQ(handler->calls()[i].msg, cases[i].want);
        EXPECT_EQ(seen[i]->o_callbackId(), 9000 + static_cast<int64_t>(i));
        EXPECT_EQ(seen[i]->o_mainOrder(), "probe");
        EXPECT_EQ(seen[i]->o_subOrder(), "echo");
        EXPECT_EQ(seen[i]->o_arg(), cases[i].want);
    }
    // The four calls used 9000 to 9003, so the next one would get 9004.
    EXPECT_EQ(KivoSDK_Bridge::nextCallbackIdForTesting(), 9004);
}

TEST_F(Bridge, UnknownOrderFailsBeforeTheCallReturnsAndIsTraced) {
    EventBusRecorder events;
    Outcome o;
    KivoSDK_Bridge::CallKivoSDK(std::string("nosuch"), std::string("x"), Json::object(), onSuccess(o),
                                onFailure(o));
    // Nothing is awaited here, so the refusal must come on the calling thread before CallKivoSDK
    // returns.
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.code, 10003);
    EXPECT_EQ(o.text, "平台未发现mainOrder->nosuch");
    // 10103 is the code of the trace event, while 10003 is the failure code handed to the sender;
    // the trace repeats the latter inside its text.
    auto traces = events.withCode(10103);
    ASSERT_EQ(traces.size(), 1u);
    Json trace = kivo::test::parsed(traces[0].text);
    EXPECT_EQ(trace["tag"], "【Bus_SDKToEngine】");
    // The protocol joins both orders with an underscore: nosuch and x give nosuch_x.
    EXPECT_EQ(trace["protocol"], "nosuch_x");
    EXPECT_EQ(trace["msg"], "core:10003,errorMsg:平台未发现mainOrder->nosuch");
}

TEST_F(Bridge, NextStepIsSentBeforeTheFinishedStepIsTraced) {
    ScriptedHandler::reg("step", "one", ScriptedHandler::answer("first"));
    ScriptedHandler::reg("step", "two", ScriptedHandler::answer("second"));
    EventBusRecorder events;
    Outcome o;
    KivoSDK_Bridge::CallKivoSDK(
        std::string("step"), std::string("one"), std::nullopt,
        [&](const OptText&) {
            // The second call starts inside the success block of the first. It is answered and
            // traced before that block returns, so step_two comes first in the list; tracing
            // before running the block would swap the two.
            KivoSDK_Bridge::CallKivoSDK(std::string("step"), std::string("two"), std::nullopt, onSuccess(o),
                                        onFailure(o));
        },
        onFailure(o));
    EXPECT_EQ(o.text, "second");
    auto traces = events.withCode(10102);
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(kivo::test::parsed(traces[0].text)["protocol"], "step_two");
    EXPECT_EQ(kivo::test::parsed(traces[1].text)["protocol"], "step_one");
    EXPECT_EQ(kivo::test::parsed(traces[1].text)["tag"], "【Bus_EngineToSDK】");
}

TEST_F(Bridge, AnswersTheSenderOnceAndKeepsCredentialsOutOfTraces) {
    // The held handler leaves its commiter in this slot, so the test can answer the same request
    // three times after the call has returned.
    auto slot = std::make_shared<kivo::CommiterPtr>();
    ScriptedHandler::reg("step", "held", ScriptedHandler::hold(slot));
    EventBusRecorder events;
    kivo::test::CommitRecorder commits;
    Outcome o;
    KivoSDK_Bridge::CallKivoSDK(std::string("step"), std::string("held"), Json{{"token", "session-secret-1"}},
                                onSuccess(o), onFailure(o));
    ASSERT_TRUE(*slot);
    (*slot)->commitCallbackMsg(std::string(R"({"user_id":"7","token":"session-secret-2"})"));
    (*slot)->commitFail(1, std::string("late"));
    (*slot)->commitCallbackMsg(std::string("again"));
    EXPECT_EQ(o.calls, 1);
    EXPECT_TRUE(o.success);
    // The late failure and the repeated success are dropped before they are recorded as commits,
    // not merely hidden from the callbacks.
    EXPECT_EQ(commits.commits().size(), 1u);
    ASSERT_EQ(events.events().size(), 1u);
    EXPECT_EQ(events.events()[0].code, "10102");
    // The shared prefix covers both tokens: the one in the request ends in 1 and the one in the
    // answer ends in 2.
    EXPECT_EQ(events.events()[0].text.find("session-secret"), std::string::npos) << events.events()[0].text;
}

// Uses plain TEST because the fixture would initialise the SDK; the refusal is expected only while
// it is uninitialised.
TEST(BridgeUninitialised, RefusalReachesTheFailureCallback) {
    Outcome o;
    KivoSDK_Bridge::CallKivoSDK(std::string("kivo"), std::string("userLogin"), Json::object(), onSuccess(o),
                                onFailure(o));
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.code, 10100);
    EXPECT_EQ(o.text, "KivoSDK Init Fail");
}

TEST(BridgeParams, AddNewParamMergesOneKey) {
    // A missing or blank old value starts a new object, and so does an array, whose items are
    // lost. Text that does not parse, or a bare number, gives {} without even the new key. A
    // missing value is stored as "", a missing key becomes the key "", and an existing key is
    // overwritten.
    struct Case {
        std::optional<Json> old;
        OptText key;
        std::optional<Json> value;
        Json want;
    } cases[] = {
        {Json(R"({"a":"1"})"), "b", Json("2"), {{"a", "1"}, {"b", "2"}}},
        {Json(""), "b", Json("2"), {{"b", "2"}}},
        {std::nullopt, "b", Json("2"), {{"b", "2"}}},
        {Json("   "), "b", Json("2"), {{"b", "2"}}},
        {Json("not json"), "b", Json("2"), Json::object()},
        {Json(R"({"a":"1"})"), "b", std::nullopt, {{"a", "1"}, {"b", ""}}},
        {Json(R"({"a":"1","b":"old"})"), "b", Json("new"), {{"a", "1"}, {"b", "new"}}},
        {Json(R"([1,2])"), "b", Json("2"), {{"b", "2"}}},
        {Json(R"({"a":"1"})"), std::nullopt, Json("2"), {{"a", "1"}, {"", "2"}}},
        {Json{{"a", 1}}, "b", Json(3), {{"a", 1}, {"b", 3}}},
        {Json(5), "b", Json("2"), Json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.old ? c.old->dump() : "nothing");
        EXPECT_EQ(KivoSDK_Bridge::addNewParamWithOldValueInfo(c.old, c.key, c.value), c.want);
    }
}

}  // namespace
