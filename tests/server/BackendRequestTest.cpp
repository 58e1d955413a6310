/*
 * Checks how a BackendRequest turns a reply or a transport failure into one answer to the commiter
 * and, usually, one SDK event. Replies are built from JSON and passed straight to answerReply, so
 * no network is involved. The optional hooks are covered as well: refuseSuccess can turn down an
 * accepted reply, and the after... hooks run at fixed points around the event. The last test
 * covers argumentObject, which checks a message's arguments.
 */
#include "server/BackendRequest.h"

#include <gtest/gtest.h>

#include "core/KivoNotifications.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/KivoSDK_Tool.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestJson.h"

using kivo::test::parsed;

using kivo::BackendRequest;
using kivo::Json;
using kivo::test::EventBusRecorder;
using kivo::test::RecordingCommiter;

namespace {

// The three events get different numbers, so a test can tell from the event code which outcome was
// taken. successCode is compared with the code in the reply, whereas refusedCode is what the
// caller is answered with.
BackendRequest row(int successCode, int refusedCode) {
    BackendRequest request;
    request.api = 2;
    request.successCode = successCode;
    request.refusedCode = refusedCode;
    request.statusPrefix = "【失败】";
    request.transportPrefix = "【异常】 reason:";
    request.successEvent = 1;
    request.refusedEvent = 2;
    request.transportEvent = 3;
    return request;
}

TEST(BackendRequest, ReplyCodeMapsToSuccessOrTheRowsFailureCodeWithItsStatusText) {
    struct Case {
        const char* name;
        int successCode, refusedCode;
        const char* body;
        bool success;
        int code;
        const char* text;  // success: the answer; failure: the status JSON
        int event;
    };
    // Success is relative to the row: code 1 is refused where successCode is 200 and accepted
    // where it is 1, and the reverse holds for 200. A code sent as the text "200" counts like the
    // number. A result that is not an object, such as [1], still succeeds but answers an empty
    // text.
    const Case cases[] = {
        {"200 answers the result", 200, 30301, R"({"code":200,"result":{"a":"1"}})", true, 0, R"({"a":"1"})",
         1},
        {"200 as a text", 200, 30301, R"({"code":"200","result":{"a":"1"}})", true, 0, R"({"a":"1"})", 1},
        {"a result that is no object answers empty", 200, 30301, R"({"code":200,"result":[1]})", true, 0, "",
         1},
        {"1 fails on the login service", 200, 30301, R"({"code":1,"msg":"no"})", false, 30301,
         R"({"code":"1","msg":"no","sdk_msg":"【失败】"})", 2},
        {"0 fails", 200, 30304, R"({"code":0})", false, 30304,
         R"({"code":"0","msg":"","sdk_msg":"【失败】"})", 2},
        {"the trace service's 1 succeeds", 1, 30302, R"({"code":1,"result":{}})", true, 0, "{}", 1},
        {"200 fails on the trace service", 1, 30302, R"({"code":200,"msg":"x"})", false, 30302,
         R"({"code":"200","msg":"x","sdk_msg":"【失败】"})", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventBusRecorder events;
        auto commiter = std::make_shared<RecordingCommiter>();
        auto reponse =
            KivoSDK_PhpApi_Reponse::initWithPhpReponse(Json::parse(c.body), "http://login/api/user/login");
        row(c.successCode, c.refusedCode).answerReply(*reponse, commiter);

        ASSERT_EQ(commiter->answers().size(), 1u);
        auto answer = commiter->answers().front();
        EXPECT_EQ(answer.success, c.success);
        EXPECT_EQ(answer.code, c.code);
        // An empty text is not JSON and cannot be parsed, so it is compared directly. The other
        // texts are compared as parsed values, which leaves key order out of it.
        if (std::string(c.text).empty()) {
            EXPECT_EQ(answer.text, "");
        } else {
            EXPECT_EQ(parsed(answer.text), Json::parse(c.text));
        }
        ASSERT_EQ(events.events().size(), 1u);
        EXPECT_EQ(events.events().front().code, std::to_string(c.event));
        // Answer and event agree here because none of these results holds a token, which would be
        // scrubbed from the event.
        EXPECT_EQ(events.events().front().text, answer.text.value_or(""));
    }
}

TEST(BackendRequest, ASuccessReplyCanStillBeRefusedWithoutAnEvent) {
    EventBusRecorder events;
    BackendRequest request = row(200, 30301);
    // Consulted for a reply whose code already means success. A returned pair replaces the success
    // with that code and text, and nullopt lets it through.
    request.refuseSuccess =
        [](const KivoSDK_PhpApi_Reponse& r) -> std::optional<std::pair<int, std::string>> {
        // {"code":200} has no result, so o_resultStr is empty and the answer is 30305. The second
        // reply's {"a":1} is not empty and is accepted.
        if (r.o_resultStr.empty()) return std::pair{30305, std::string("【空】")};
        return std::nullopt;
    };
    auto commiter = std::make_shared<RecordingCommiter>();
    request.answerReply(*KivoSDK_PhpApi_Reponse::initWithPhpReponse(Json::parse(R"({"code":200})"), "u"),
                        commiter);
    request.answerReply(
        *KivoSDK_PhpApi_Reponse::initWithPhpReponse(Json::parse(R"({"code":200,"result":{"a":1}})"), "u"),
        commiter);
    ASSERT_EQ(commiter->answers().size(), 2u);
    EXPECT_EQ(commiter->answers()[0].code, 30305);
    EXPECT_EQ(commiter->answers()[0].text, "【空】");
    EXPECT_TRUE(commiter->answers()[1].success);
    // The refusal through the hook posts neither the success event nor the refused one.
    EXPECT_EQ(events.events().size(), 1u) << "only the accepted reply posts its event";
}

TEST(BackendRequest, TransportFailureAnswers30001WithTheRowsTextAndItsEvent) {
    EventBusRecorder events;
    auto commiter = std::make_shared<RecordingCommiter>();
    BackendRequest request = row(200, 30301);
    std::string handedOn;
    request.afterTransportFailure = [&](const std::string& failMsg) {
        // Noting the count at the time of the call shows the order: "1 event" means the event was
        // posted before the hook ran. The hook receives the bare failure text, without the row's
        // prefix.
        handedOn = failMsg + " after " + std::to_string(events.events().size()) + " event";
    };
    request.answerTransportFailure("【Http】【请求失败】urlStr:x,reason:y", commiter);
    EXPECT_EQ(handedOn, "【Http】【请求失败】urlStr:x,reason:y after 1 event");
    ASSERT_EQ(commiter->answers().size(), 1u);
    EXPECT_FALSE(commiter->answers()[0].success);
    EXPECT_EQ(commiter->answers()[0].code, 30001);
    EXPECT_EQ(commiter->answers()[0].text, "【异常】 reason:【Http】【请求失败】urlStr:x,reason:y");
    ASSERT_EQ(events.withCode(3).size(), 1u);
    EXPECT_EQ(events.withCode(3)[0].text, "【异常】 reason:【Http】【请求失败】urlStr:x,reason:y");
}

// Records how many SDK events had been posted when it was answered.
class OrderCommiter : public RecordingCommiter {
public:
    // Keeps a reference, so the recorder must outlive the commiter's last answer.
    explicit OrderCommiter(const EventBusRecorder& events) : events_(events) {}
    void commitCallbackMsg(const kivo::OptText& msg) override {
        // Read before the base class records the answer, so it is the count at the moment the
        // answer arrives.
        eventsAtAnswer = events_.events().size();
        RecordingCommiter::commitCallbackMsg(msg);
    }
    // Starts at a value the test does not expect, so a commiter that was never answered cannot
    // pass for one answered before any event.
    size_t eventsAtAnswer = 99;

private:
    const EventBusRecorder& events_;
};

TEST(BackendRequest, SuccessRunsAnswerStepsAndEventInOrderAndScrubsTheEventOnly) {
    EventBusRecorder events;
    auto commiter = std::make_shared<OrderCommiter>(events);
    std::vector<std::string> steps;
    BackendRequest request = row(200, 30301);
    // The two hooks bracket the event: afterAnswer must still see 0 events and afterEvent must see
    // 1. Moving the event before the answer or before afterAnswer would change these counts.
    request.afterAnswer = [&](const KivoSDK_PhpApi_Reponse&) {
        steps.push_back("afterAnswer events=" + std::to_string(events.events().size()));
    };
    request.afterEvent = [&](const KivoSDK_PhpApi_Reponse&) {
        steps.push_back("afterEvent events=" + std::to_string(events.events().size()));
    };
    auto reponse = KivoSDK_PhpApi_Reponse::initWithPhpReponse(
        Json::parse(R"({"code":200,"result":{"user_id":"7","token":"sess-secret"}})"),
        "http://login/api/user/login");
    request.answerReply(*reponse, commiter);

    EXPECT_EQ(commiter->eventsAtAnswer, 0u);
    EXPECT_EQ(steps, (std::vector<std::string>{"afterAnswer events=0", "afterEvent events=1"}));
    // The caller needs the session token, so scrubbing must work on the event's text and leave the
    // answer alone.
    EXPECT_EQ(parsed(commiter->answers().at(0).text)["token"], "sess-secret")
        << "the answer is the result as it came";
    ASSERT_EQ(events.withCode(1).size(), 1u);
    EXPECT_EQ(events.withCode(1)[0].text.find("sess-secret"), std::string::npos);
    // Scrubbing takes out the token but keeps the rest of the result, so the event is still valid
    // JSON with its user_id.
    EXPECT_EQ(parsed(events.withCode(1)[0].text)["user_id"], "7");
}

TEST(BackendRequest, ArgumentsMustBeAJsonObject) {
    struct Case {
        kivo::OptText msg;
        bool accepted;
    };
    // A missing, empty or blank message means no arguments and is accepted. "[1,2]" parses but is
    // not an object, while "{" and "text" do not parse; all three are refused alike.
    const Case cases[] = {{std::nullopt, true}, {"", true},   {"  ", true},   {R"({"a":1})", true},
                          {"[1,2]", false},     {"{", false}, {"text", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg.value_or("(null)"));
        auto commiter = std::make_shared<RecordingCommiter>();
        // On refusal argumentObject answers the commiter itself and returns nothing, so a caller
        // that answered again would give two answers. On acceptance it leaves the commiter
        // untouched.
        auto args = kivo::argumentObject(c.msg, commiter);
        EXPECT_EQ(args.has_value(), c.accepted);
        if (c.accepted) {
            // Holds for the null and blank messages too: they yield an object, so callers can look
            // up keys without a special case.
            EXPECT_TRUE(args->is_object());
            EXPECT_TRUE(commiter->answers().empty());
        } else {
            ASSERT_EQ(commiter->answers().size(), 1u);
            EXPECT_EQ(commiter->answers()[0].code, 10101);
            EXPECT_EQ(commiter->answers()[0].text, "参数格式有误");
        }
    }
}

}  // namespace
