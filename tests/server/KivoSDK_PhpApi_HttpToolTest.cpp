/*
 * Checks the HTTP tool in both directions: the form bodies and the signed trace report that go
 * out, and the callbacks and notifications that a reply or a transport error sets off. The report
 * test lets a request travel through the shared client to a sink in place of the network, while
 * the reply tests call dealResponseInfo directly on the test thread. Expected values are mostly
 * literal texts, so key order, escaping and spacing all count. The client's sink, the notification
 * center, the base URLs and the last server time are shared by the whole process, so what a test
 * installs there can reach the code that runs after it.
 */
#include "server/KivoSDK_PhpApi_HttpTool.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/tools/KivoSDK_Tool.h"
#include "platform/net/HttpClient.h"
#include "server/KivoSDK_Heartbeat_Mgr.h"
#include "server/KivoSDK_PhpApi_Api.h"
#include "server/KivoSDK_PhpApi_HttpTool_Listener.h"
#include "server/KivoSDK_PhpApi_HttpTool_Protocol.h"
#include "tests/server/ServerTestSupport.h"

using kivo::Json;
using Tool = KivoSDK_PhpApi_HttpTool;

namespace {

// The login path is neither a heartbeat nor a game_trace path, so replies under it do raise the
// code notifications. Nothing connects to it here; it is only handed to dealResponseInfo as a
// text.
const std::string kLogin = "http://127.0.0.1:8080/api/user/login";

// The writer keeps the order it is given, so {b:2, a:1} becomes b=2&a=1 and any sorting has to
// happen before it. A plain value changes only in its plus signs, while a token value also has its
// space and slash encoded. Top-level numbers, lists, booleans and nulls are dropped without an
// error, so values must be turned into text first if they are to be sent.
TEST(FormWriter, EncodesOnlyTokensAndPlusSigns) {
    struct Case {
        Json dic;
        std::string body;
    };
    const Case cases[] = {
        {{{"name", "a+b"}}, "name=a%2Bb"},
        {{{"name", "a b"}}, "name=a b"},
        {{{"account_token", "a+b"}}, "account_token=a%2Bb"},
        {{{"account_token", "a b"}}, "account_token=a%20b"},
        {{{"token", "é+/"}}, "token=é%2B%2F"},
        {{{"b", "2"}, {"a", "1"}}, "b=2&a=1"},
        {Json::object(), ""},
        {{{"n", 5}, {"list", {1}}, {"t", true}, {"null", nullptr}, {"x", "y"}}, "x=y"},
        {{{"d", {{"k", "v/w"}, {"n", {1, 2}}, {"e", Json::object()}}}},
         "d={\n  \"k\" : \"v\\/w\",\n  \"n\" : [\n    1,\n    2\n  ],\n  \"e\" : {\n  }\n}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dic.dump());
        EXPECT_EQ(Tool::dicChangeToForm(c.dic), c.body);
    }
    // A dictionary is the SDK's one-line JSON with its line feeds.
    Json d = {{"k", "v"}, {"n", {1, {{"m", Json::array()}}}}};
    std::string body = Tool::dicChangeToForm({{"d", d}});
    // Only the line feeds are removed. The indentation stays, so the two texts must agree in every
    // space, also around the empty array in the nested list.
    std::erase(body, '\n');
    EXPECT_EQ(body, "d=" + KivoSDK_Tool::getJsonStrWithDic(d));
}

// The bytes of one step report as they leave for the trace service, device information and all:
// the order, the encodings and the signature the backend checks.
TEST(SignedReport, StepReportBytesUpToTheHttpClient) {
    // The signature covers the app id, address, nation and both times, so all of them must be
    // fixed for a literal sign to match. op_time follows the device clock set on the next line,
    // while timestamp is the server time 1700000000 that comes with the installed identity.
    kivo::test::installBackendIdentity();
    kivo::test::clock().setNow(1767225600.0);
    // The transport thread fills both variables without a lock, so they may be read only after
    // waitUntilIdle has returned.
    std::vector<kivo::HttpRequest> sent;
    std::thread::id sinkThread;
    // The sink stands at the far end of the hand-off, on the transport thread.
    kivo::HttpClient::shared().setSinkForTesting([&](const kivo::HttpRequest& r) {
        sent.push_back(r);
        sinkThread = std::this_thread::get_id();
    });
    // The device information and the report's own entries, which replace any of the same key.
    Json device = {{"game_id", "3001"},
                   {"mac", ""},
                   {"udid", "D2A1-77"},
                   {"system", "ios"},
                   {"devres", "1170*2532"},
                   {"cpunum", ""},
                   {"cpumaxf", ""},
                   {"cpuminf", ""},
                   {"os", "17.2"},
                   {"device", "iPhone15,2"},
                   {"language", "zh"},
                   {"runm", "17.250000"},
                   {"client_build_tag", "42"},
                   {"client_name", "帕利斯克"},
                   {"version", "0.0.1"},
                   {"adfrom2", "ios_com.palisk.demo"},
                   {"bundleId", "com.palisk.demo"},
                   {"nettype", "WIFI"}};
    // The entries pick out the edge cases. version replaces the device's 0.0.1, k2 must come
    // before k10 and its true is sent as 1. extend holds an ampersand, so its whole text is
    // encoded and the underscore of user_login becomes %5F, while the same word under protocol
    // keeps its underscore.
    Json own = {{"step", "10102"},
                {"uid", "u+42"},
                {"login_tag", "1.2.3"},
                {"extend", R"({"tag":"t&u","msg":"a b","protocol":"user_login"})"},
                {"protocol", "user_login"},
                {"k10", 10},
                {"k2", true},
                {"account_token", "t+k/n"},
                {"version", "1.2.3"}};
    // Index 27 selects the sdk_step_report path from the table that the ApiTable test checks.
    Tool::postScrubbedTrace(27, device, own, nullptr, nullptr);
    ASSERT_TRUE(kivo::HttpClient::shared().waitUntilIdle(30));
    // The sink refers to locals of this test, so it is taken out once the client is idle. Left in
    // place, a later request would write to objects that no longer exist.
    kivo::HttpClient::shared().setSinkForTesting(nullptr);
    ASSERT_EQ(sent.size(), 1u);
    // Proves that the request is handed over to another thread and not sent inside the posting
    // call.
    EXPECT_NE(sinkThread, std::this_thread::get_id());
    // Only the end of the URL is compared, which leaves the base URL of the trace service open.
    EXPECT_TRUE(sent[0].url.ends_with("/api/game_trace/sdk_step_report")) << sent[0].url;
    EXPECT_EQ(sent[0].method, "POST");
    // "sign" is md5sum of every key=value in this order, unencoded, then "s-trace".
    EXPECT_EQ(
        sent[0].body,
        "account_token=t%2Bk%2Fn&adfrom=ios&adfrom2=ios_com.palisk.demo&app_id=3001&bundleId=com.palisk.demo"
        "&client_build_tag=42&client_name=帕利斯克&cpumaxf=&cpuminf=&cpunum=&device=iPhone15,2"
        "&devres=1170*2532&extend=%7B%22tag%22%3A%22t%26u%22%2C%22msg%22%3A%22a%20b%22%2C%22protocol%22%3A"
        "%22user%5Flogin%22%7D&game_id=3001&ip=203.0.113.7&k2=1&k10=10&language=zh&login_tag=1.2.3&mac="
        "&nation=Tokyo&nettype=WIFI&op_time=1767225600&os=17.2&protocol=user_login&runm=17.250000"
        "&step=10102&system=ios&timestamp=1700000000&udid=D2A1-77&uid=u%2B42&version=1.2.3"
        "&sign=62c5190b97d4e1e07d828c6b78015193");
}

// Callers choose a path by its number, so moving an entry would send their requests elsewhere. An
// index without an entry, such as 38 or -1, gives an empty path and no failure.
TEST(ApiTable, PathsByIndexAndUrls) {
    struct Case {
        int32_t index;
        std::string path;
    };
    const Case cases[] = {
        {0, "/api/common/heartbeat"},
        {1, "/api/Ip"},
        {10, "/api/user/account/guestLogin"},
        {22, "/api/game_trace/heartbeat"},
        {27, "/api/game_trace/sdk_step_report"},
        {35, "/api/translation/google"},
        {37, "/api/common/VerifyCode"},
        {38, ""},
        {-1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(KivoSDK_PhpApi_Api::getHttpApi(c.index), c.path);
    }
    // The base is joined to the path as it stands. Paths begin with a slash, so the base is given
    // without one at its end.
    KivoSDK_Heartbeat_Mgr::shareInstance().setServerHeaderUrl(ESeviceType::payUrl, "http://pay.example");
    EXPECT_EQ(KivoSDK_PhpApi_Api::getHttpUrlWithServiceType(ESeviceType::payUrl, 30),
              "http://pay.example/api/recharge/create");
    // A service without a base URL asks for the bare path, which then fails at the transport.
    EXPECT_EQ(KivoSDK_PhpApi_Api::getHttpUrlWithServiceType(ESeviceType::traceUrl, 24),
              "/api/game_trace/step_report");
}

// dealResponseInfo on the test thread: what the callbacks receive and which notifications come
// before them.
class Completion : public testing::Test {
protected:
    // Plays a finished request with HTTP status 200 and no transport error, so the outcome depends
    // on the URL and the body alone.
    void deal(const std::string& url, const std::string& body) {
        Tool::dealResponseInfo(body, kivo::HttpURLResponse{url, 200}, std::nullopt, finish(), abnormal());
    }
    // The returned block writes into the fixture through this and must not outlive it. Its log
    // line marks the place of the callback among the notifications.
    Tool::FinishBlock finish() {
        return [this](const KivoSDK_PhpApi_ReponsePtr& r) {
            reponse = r;
            log.add("finish " + kivo::decimal(r->o_code));
        };
    }
    Tool::FinishAbnormalBlock abnormal() {
        return [this](const std::string& text) {
            failMsg = text;
            log.add("abnormal");
        };
    }

    // Notifications and both callbacks write to this one list, which is what lets a test compare
    // their relative order.
    kivo::test::HttpNotificationLog log;
    KivoSDK_PhpApi_ReponsePtr reponse;
    // Has a value only after the failure callback ran, so it also serves as the sign that the
    // failure path was taken.
    std::optional<std::string> failMsg;
};

// Code 10022 announces a signature timeout with the reply's time, a code of 0 or none announces a
// status error, and 200 or 500 announces nothing. The finish callback follows in each of these
// cases, so a listener can correct the clock before the caller sees the reply.
TEST_F(Completion, CodeNotificationsComeBeforeTheCallbackOutsideProbesAndTrace) {
    const std::string parseError = "KivoNotification_Response_ParseData_Error reqUrl=";
    struct Case {
        std::string url, body;
        std::vector<std::string> log;
    };
    const std::string step = "http://h/api/game_trace/step_report";
    const std::string beat = "http://h/api/common/heartbeat";
    // Codes written as text count like numbers, so "10022" also announces the timeout, with an
    // empty timeStamp when the reply has no time. A bare 1700000000 is valid JSON but fails like
    // broken text, because a reply has to be an object or an array.
    const Case cases[] = {
        {kLogin,
         R"({"code":10022,"time":1700000000})",
         {"KivoNotification_Response_SignTimeOut_Error reqUrl=" + kLogin + " timeStamp=1700000000",
          "finish 10022"}},
        {step, R"({"code":10022,"time":1700000000})", {"finish 10022"}},
        {beat, R"({"code":0})", {"finish 0"}},
        {kLogin,
         R"({"code":0,"msg":"bad"})",
         {"KivoNotification_Response_StatusCode_Error reqUrl=" + kLogin, "finish 0"}},
        {kLogin,
         R"({"msg":"no code"})",
         {"KivoNotification_Response_StatusCode_Error reqUrl=" + kLogin, "finish 0"}},
        // A top-level array is a reply whose fields are all absent.
        {kLogin, "[1,2]", {"KivoNotification_Response_StatusCode_Error reqUrl=" + kLogin, "finish 0"}},
        {kLogin, R"({"code":500})", {"finish 500"}},
        {kLogin, R"({"code":"200"})", {"finish 200"}},
        {kLogin,
         R"({"code":"10022"})",
         {"KivoNotification_Response_SignTimeOut_Error reqUrl=" + kLogin + " timeStamp=", "finish 10022"}},
        // Not JSON: the failure callback first, then the notification.
        {kLogin, "<html><body>502 Bad Gateway</body></html>", {"abnormal", parseError + kLogin}},
        {kLogin, "", {"abnormal", parseError + kLogin}},
        {kLogin, "1700000000", {"abnormal", parseError + kLogin}},
        {kLogin, R"({"code":200)", {"abnormal", parseError + kLogin}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " " + c.body);
        // The cases share one fixture. Without the reset, a message from an earlier case would be
        // checked again for a reply that did not fail.
        log.clear();
        failMsg.reset();
        deal(c.url, c.body);
        EXPECT_EQ(log.lines(), c.log);
        if (failMsg) {
            // A search from position 0 that returns 0 means the message starts with this text. The
            // reason behind it is left open, as it depends on the parser's wording.
            EXPECT_EQ(failMsg->rfind("【Http】【服务端回执-报文格式有误】urlStr:" + c.url + ",reason:", 0),
                      0u)
                << *failMsg;
        }
    }
}

TEST_F(Completion, ReplyFields) {
    // Three keys can carry the server time. Here "_" with 1 wins over "timestamp" with 2 and
    // "time" with 3; "time" counts only when the other two are absent.
    deal(kLogin, R"({"code":200,"msg":"ok","time":3,"timestamp":2,"_":1,"result":{"a":"b/c","n":1}})");
    ASSERT_TRUE(reponse);
    EXPECT_EQ(reponse->o_code, 200);
    EXPECT_EQ(reponse->o_urlStr, kLogin);
    EXPECT_EQ(reponse->o_msg, Json("ok"));
    EXPECT_EQ(reponse->o_timeStamp, Json(1));
    EXPECT_EQ(reponse->o_result_dic, (Json{{"a", "b/c"}, {"n", 1}}));
    // The text form of the result escapes the slash and keeps the indentation without line feeds,
    // while the dictionary above holds the plain b/c.
    EXPECT_EQ(reponse->o_resultStr, R"({  "a" : "b\/c",  "n" : 1})");
    EXPECT_EQ(reponse->o_reponse_data["msg"], "ok");
    // The server time is static and belongs to no single reply: parsing one replaces it for all
    // readers.
    EXPECT_EQ(KivoSDK_PhpApi_Reponse::getKivoSDK_SeverTime(), Json(1));
    // The code is written as text here, "200" and not 200. Comparing the parsed JSON keeps the
    // check free of spacing.
    EXPECT_EQ(Json::parse(reponse->getServiceStatusMsg("【谷歌云翻译-失败】")),
              (Json{{"code", "200"}, {"msg", "ok"}, {"sdk_msg", "【谷歌云翻译-失败】"}}));

    // "timestamp" when there is no "_"; a text stays a text; a result that is no dictionary has
    // no text.
    deal(kLogin, R"({"code":201,"timestamp":"1700000001","time":9,"result":[1]})");
    EXPECT_EQ(reponse->o_timeStamp, Json("1700000001"));
    EXPECT_EQ(reponse->o_resultStr, "");
    EXPECT_FALSE(reponse->o_msg);
    EXPECT_EQ(Json::parse(reponse->getServiceStatusMsg(std::nullopt)),
              (Json{{"code", "201"}, {"msg", ""}, {"sdk_msg", ""}}));

    // A reply without a time stamp clears the last one too.
    deal(kLogin, R"({"code":200})");
    EXPECT_FALSE(reponse->o_timeStamp);
    EXPECT_FALSE(KivoSDK_PhpApi_Reponse::getKivoSDK_SeverTime());
}

TEST_F(Completion, TransportErrorNamesTheFailingUrl) {
    kivo::HttpError error{7, "Failed to connect to 127.0.0.1 port 9: Connection refused", kLogin};
    // With no response object the message shows (null) as its URL, while the notification takes
    // the URL from the error itself. The failure callback runs before the notification, as it does
    // for an unreadable body.
    Tool::dealResponseInfo("", std::nullopt, error, finish(), abnormal());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "abnormal", "KivoNotification_Request_Abnormal_Error reqUrl=" + kLogin}));
    ASSERT_TRUE(failMsg);
    EXPECT_EQ(failMsg->rfind("【Http】【请求失败】urlStr:(null),reason:", 0), 0u) << *failMsg;
    EXPECT_NE(failMsg->find("Connection refused"), std::string::npos);
    EXPECT_FALSE(reponse);

    // Either callback may be missing.
    Tool::dealResponseInfo("{}", kivo::HttpURLResponse{kLogin, 200}, std::nullopt, nullptr, nullptr);
    Tool::dealResponseInfo("", std::nullopt, error, nullptr, nullptr);
}

// Implements two of the five operations sent below. Both handlers dereference the text without a
// check, so the notification must carry that key.
class PartialObserver : public KivoSDK_PhpApi_HttpTool_Protocol::RequestAbnormalError,
                        public KivoSDK_PhpApi_HttpTool_Protocol::NetworkChange {
public:
    void requestAbnormalError(const kivo::Notification& n) override {
        seen.push_back("abnormal " + *n.text("reqUrl"));
    }
    void networkChange(const kivo::Notification& n) override {
        // The status is sent as the number 2 and read back as the text "2".
        seen.push_back("network " + *n.text("networkStatus"));
    }
    std::vector<std::string> seen;
};

TEST(HttpToolListener, SubscribesOnlyTheOperationsImplemented) {
    PartialObserver observer;
    KivoSDK_PhpApi_HttpTool_Listener::registerKivoHttpToolListener(&observer);
    KivoSDK_PhpApi_HttpTool_Listener::sendResponseParseDataErrorNotification("u1");
    KivoSDK_PhpApi_HttpTool_Listener::sendResponseStatusCodeErrorNotification("u2");
    KivoSDK_PhpApi_HttpTool_Listener::sendResponseSignTimeOutErrorNotification("u3", Json(5));
    KivoSDK_PhpApi_HttpTool_Listener::sendRequestAbnormalErrorNotification("u4");
    KivoSDK_PhpApi_HttpTool_Listener::sendnetworkChangeNotification(2);
    // Five notifications were sent and two arrived, in the order of sending; the other three have
    // no handler in this observer.
    EXPECT_EQ(observer.seen, (std::vector<std::string>{"abnormal u4", "network 2"}));
    // The center was given the address of a local object, so the observer has to be removed before
    // it goes out of scope.
    kivo::NotificationCenter::defaultCenter().removeObserver(&observer);

    kivo::test::HttpNotificationLog log;
    // A missing time does not hold the notification back: it goes out with an empty timeStamp.
    KivoSDK_PhpApi_HttpTool_Listener::sendResponseSignTimeOutErrorNotification("u5", std::nullopt);
    KivoSDK_PhpApi_HttpTool_Listener::sendnetworkChangeNotification(0);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"KivoNotification_Response_SignTimeOut_Error reqUrl=u5 timeStamp=",
                                        "KivoNotification_NetworkChange networkStatus=0"}));
}

}  // namespace
