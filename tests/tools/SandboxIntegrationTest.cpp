#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "core/tools/KivoSDK_Tool_Encrypt.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/SandboxBackend.h"
#include "tests/support/TestEnvironment.h"

using kivo::Json;
using kivo::test::SandboxBackend;

namespace {

constexpr int64_t kNow = 1767225600;
const std::string kTs = std::to_string(kNow);

using Form = std::vector<std::pair<std::string, std::string>>;

// As the SDK writes a body: a value holding "&" or "+" goes percent-encoded, every other raw.
std::string formBody(const Form& form) {
    std::string out;
    for (const auto& [key, value] : form) {
        if (!out.empty()) out += '&';
        out += key + '=';
        if (value.find_first_of("&+") == std::string::npos) {
            out += value;
            continue;
        }
        for (unsigned char c : value) {
            if (std::isalnum(c)) {
                out += char(c);
            } else {
                static const char* hex = "0123456789ABCDEF";
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 0x0F];
            }
        }
    }
    return out;
}

enum class Kind { LoginPay, Tool, Trace };

// Signs a request built from the caller's fields and the common ones of its kind. The keys used
// with it sort the same plainly and numerically; the numeric order is checked on fixed vectors.
Form signedForm(Kind kind, Form form, int64_t at = kNow) {
    const std::string ts = std::to_string(at);
    if (kind == Kind::LoginPay) {
        form.insert(form.end(), {{"app_id", SandboxBackend::kAppId},
                                 {"ip", ""},
                                 {"_client_type", "ios"},
                                 {"ext", "task:" + ts},
                                 {"timestamp", ts},
                                 {"adfrom", "ios"},
                                 {"adfrom2", "ios_com.palisk.demo"}});
    } else if (kind == Kind::Tool) {
        form.insert(form.end(),
                    {{"app_id", SandboxBackend::kToolAppId}, {"_client_type", "ios"}, {"timestamp", ts}});
    } else {
        form.insert(form.end(), {{"app_id", SandboxBackend::kTraceAppId},
                                 {"ip", ""},
                                 {"timestamp", ts},
                                 {"nation", ""},
                                 {"adfrom", "ios"},
                                 {"adfrom2", "ios_com.palisk.demo"},
                                 {"op_time", ts}});
    }
    Form sorted = form;
    std::sort(sorted.begin(), sorted.end());
    std::string text;
    for (const auto& [key, value] : sorted) text += kind == Kind::Trace ? key + "=" + value : value;
    auto md5 = KivoSDK_Tool_Encrypt::MD5Low32;
    std::string sign =
        kind == Kind::Trace ? md5(text + SandboxBackend::kTraceAppSecret)
        : kind == Kind::Tool
            ? md5(std::string(SandboxBackend::kSignPrefix) + md5(text + SandboxBackend::kToolAppSecret))
            : md5(std::string(SandboxBackend::kSignPrefix) + md5(text + SandboxBackend::kAppSecret));
    form.emplace_back("sign", sign);
    return form;
}

// Fixed vectors; each "sign" was computed with md5sum from the signed text spelt out beside it.
const Form kGuestVector = {
    // md5("sb" + md5("iosiosios_com.palisk.demo1001task:1767225600dev-00011767225600" + secret))
    {"imei", "dev-0001"},
    {"app_id", "1001"},
    {"ip", ""},
    {"_client_type", "ios"},
    {"ext", "task:1767225600"},
    {"timestamp", kTs},
    {"adfrom", "ios"},
    {"adfrom2", "ios_com.palisk.demo"},
    {"sign", "a1cb697454f1542b86260fe8711b65b3"}};
const Form kHeartbeatVector = {
    // k2 before k10, and "a&b" signed as it is though sent as a%26b:
    // md5("sb" + md5("iosiosios_com.palisk.demo1001task:17672256003001yxa&b1767225600" + secret))
    {"game_id", "3001"},
    {"k10", "x"},
    {"k2", "y"},
    {"note", "a&b"},
    {"app_id", "1001"},
    {"ip", ""},
    {"_client_type", "ios"},
    {"ext", "task:1767225600"},
    {"timestamp", kTs},
    {"adfrom", "ios"},
    {"adfrom2", "ios_com.palisk.demo"},
    {"sign", "5b62ba71df692d866923b592217182d3"}};
const Form kTraceVector = {
    // md5("adfrom=iosadfrom2=ios_com.palisk.demoapp_id=3001game_id=3001ip=nation=op_time=1767225600"
    //     "step=7timestamp=1767225600" + secret)
    {"game_id", "3001"}, {"step", "7"},
    {"app_id", "3001"},  {"ip", ""},
    {"timestamp", kTs},  {"nation", ""},
    {"adfrom", "ios"},   {"adfrom2", "ios_com.palisk.demo"},
    {"op_time", kTs},    {"sign", "42638b0d6423de652dead160402f59f0"}};
const Form kToolVector = {
    // md5("sb" + md5("ios20011767225600" + secret))
    {"app_id", "2001"},
    {"_client_type", "ios"},
    {"timestamp", kTs},
    {"sign", "9d709c9e5efab373ed1b03342fa483dd"}};

Form with(Form form, const std::string& key, const std::string& value) {
    for (auto& field : form) {
        if (field.first == key) field.second = value;
    }
    return form;
}

std::string writeConfig() {
    auto plist = kivo::writeXmlPropertyList(SandboxBackend::testConfig("http://127.0.0.1:1"));
    return kivo::test::writeBundleFile("KivoSDKConfig.plist", plist.value_or(""));
}

class SandboxTest : public ::testing::Test {
protected:
    SandboxTest() : sandbox(writeConfig()) { sandbox.pinTime(kNow); }

    Json post(const std::string& path, const Form& form) const {
        return sandbox.post(path, formBody(form)).json();
    }
    Json call(const std::string& path, Kind kind, const Form& caller = {}, int64_t at = kNow) const {
        return post(path, signedForm(kind, caller, at));
    }
    static std::string text(const Json& value, const char* key) {
        return value.is_object() && value.contains(key) && value[key].is_string()
                   ? value[key].get<std::string>()
                   : "";
    }

    SandboxBackend sandbox;
};

TEST_F(SandboxTest, EachSignatureKindIsCheckedAsSigned) {
    // The test's own signer agrees with the md5sum vector, so the flows below sign the same way.
    EXPECT_EQ(signedForm(Kind::LoginPay, {{"imei", "dev-0001"}}).back(), kGuestVector.back());

    struct Case {
        const char* path;
        Form form;
        int success;
        const char* changedKey;  // a signed field altered after signing
    };
    const Case cases[] = {
        {"/api/user/account/guestLogin", kGuestVector, 200, "imei"},
        {"/api/common/heartbeat", kHeartbeatVector, 200, "k10"},
        {"/api/game_trace/step_report", kTraceVector, 1, "step"},
        {"/api/Ip", kToolVector, 200, "_client_type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Json good = post(c.path, c.form);
        EXPECT_EQ(good["code"], c.success) << good.dump();
        EXPECT_EQ(good["timestamp"], kNow);
        EXPECT_EQ(post(c.path, with(c.form, "sign", std::string(32, '0')))["code"], 10021);
        EXPECT_EQ(post(c.path, with(c.form, c.changedKey, "tampered"))["code"], 10021);
    }

    Json guest = post("/api/user/account/guestLogin", kGuestVector);
    EXPECT_EQ(guest["result"]["account_type"], "guest");
    EXPECT_EQ(guest["result"]["open_id"], "dev-0001");
    EXPECT_EQ(text(guest["result"], "account_token").size(), 32u);
    EXPECT_EQ(post("/api/Ip", kToolVector)["result"]["ip"], "127.0.0.1");

    // The "&" value arrives decoded, as it was signed.
    Json heartbeat = sandbox.requests("/api/common/heartbeat").at(0);
    EXPECT_EQ(heartbeat["fields"]["note"], "a&b");
    EXPECT_EQ(heartbeat["signature"], "ok");
}

TEST_F(SandboxTest, EveryPathOfTheTableIsServedByItsService) {
    struct Case {
        Kind kind;
        std::vector<const char*> paths;
    };
    const Case cases[] = {
        {Kind::LoginPay,
         {"/api/common/heartbeat",
          "/api/user/login",
          "/api/user/login/autoLogin",
          "/api/user/login/verify",
          "/api/user/account/bind",
          "/api/user/account/unBind",
          "/api/user/del",
          "/api/user/del/close",
          "/api/user/login/kivoServiceLogin",
          "/api/user/account/guestLogin",
          "/api/user/account/facebookLogin",
          "/api/user/account/gameCenterLogin",
          "/api/user/account/appleLogin",
          "/api/user/account/vkLogin",
          "/api/user/account/vkIdLogin",
          "/api/user/account/lineLogin",
          "/api/user/account/twitterLogin",
          "/api/user/account/qqLogin",
          "/api/user/account/wechatLogin",
          "/api/user/account/mobileLogin",
          "/api/user/account/kivoLogin",
          "/api/recharge/create/getProduct",
          "/api/recharge/create/getSubProduct",
          "/api/recharge/create",
          "/api/recharge/notify/apple",
          "/api/recharge/create/sub",
          "/api/recharge/SubNotify/apple",
          "/api/recharge/SubNotify/verifyRestore",
          "/api/common/sms/sendLoginSmsCode",
          "/api/common/VerifyCode"}},
        {Kind::Tool, {"/api/Ip", "/api/translation/google"}},
        {Kind::Trace,
         {"/api/game_trace/heartbeat", "/api/game_trace/activate_report", "/api/game_trace/step_report",
          "/api/game_trace/err_report", "/api/game_trace/ad_cash", "/api/game_trace/sdk_step_report"}},
    };
    size_t served = 0;
    for (const Case& c : cases) {
        for (const char* path : c.paths) {
            SCOPED_TRACE(path);
            Json reply = call(path, c.kind);
            ASSERT_TRUE(reply.is_object());
            int code = reply.value("code", -1);
            // Without the caller's parameters most paths refuse, but as the backend would: never as
            // an unknown path nor a bad signature.
            EXPECT_NE(code, 404);
            EXPECT_TRUE(code < 10020 || code > 10023) << code;
            EXPECT_TRUE(reply.contains("msg") && reply.contains("result"));
            ++served;
        }
    }
    EXPECT_EQ(served, 38u);
    EXPECT_EQ(call("/api/translation/google", Kind::Tool,
                   {{"text", "你好"}, {"target", "ja"}})["result"]["translated_text"],
              "[ja] 你好");
}

TEST_F(SandboxTest, TimeStampFarFromTheClockGets10022WithTheServerTime) {
    struct Case {
        int64_t clockOffset;
        int code;
    };
    const Case cases[] = {{0, 200}, {300, 200}, {-300, 200}, {301, 10022}, {-301, 10022}, {86400, 10022}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clockOffset);
        sandbox.pinTime(kNow + c.clockOffset);
        Json reply = post("/api/user/account/guestLogin", kGuestVector);
        EXPECT_EQ(reply["code"], c.code);
        EXPECT_EQ(reply["timestamp"], kNow + c.clockOffset);
    }
}

TEST_F(SandboxTest, UnsignedAndMisaddressedRequestsAreRefused) {
    // The server clock is fetched with a bare GET of the heartbeat.
    Json clock = sandbox.get("/api/common/heartbeat").json();
    EXPECT_EQ(clock["code"], 200);
    EXPECT_EQ(clock["timestamp"], kNow);

    EXPECT_EQ(post("/api/user/account/guestLogin", {{"imei", "dev-0001"}})["code"], 10020);
    EXPECT_EQ(post("/api/user/account/guestLogin", with(kGuestVector, "app_id", "9999"))["code"], 10023);
    // Each service knows only its own identity; the common heartbeat takes login and tool alike.
    EXPECT_EQ(post("/api/user/account/guestLogin", kTraceVector)["code"], 10023);
    EXPECT_EQ(post("/api/Ip", kGuestVector)["code"], 10023);
    EXPECT_EQ(call("/api/common/heartbeat", Kind::Tool)["code"], 200);

    SandboxBackend::Response unknown = sandbox.post("/api/nothing/here", formBody(kGuestVector));
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.json()["code"], 404);
}

TEST_F(SandboxTest, FormsAreTakenUpToThePayloadLimitAndRefusalsAnsweredInJson) {
    // A store receipt makes a verification form far larger than the HTTP library's own form limit.
    Json large = call("/api/user/account/guestLogin", Kind::LoginPay,
                      {{"imei", "dev-0001"}, {"receipt", std::string(64 * 1024, 'r')}});
    EXPECT_EQ(large["code"], 200);

    // Past the payload limit: refused, in the backend's JSON.
    SandboxBackend::Response tooLarge =
        sandbox.post("/api/user/account/guestLogin", "imei=" + std::string(9 * 1024 * 1024, 'x'));
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_EQ(tooLarge.json()["code"], 413);
    EXPECT_TRUE(tooLarge.json()["msg"].is_string());
    // The server goes on serving.
    EXPECT_EQ(post("/api/user/account/guestLogin", kGuestVector)["code"], 200);
}

TEST_F(SandboxTest, ScriptedFailuresHappenAsOftenAsAskedThenTheBackendAnswers) {
    SandboxBackend::Script notJson;
    notJson.path = "/api/Ip";
    notJson.status = 500;
    notJson.body = "not json";
    sandbox.script(notJson);
    SandboxBackend::Script drop;
    drop.path = "/api/Ip";
    drop.drop = true;
    sandbox.script(drop);

    SandboxBackend::Response first = sandbox.post("/api/Ip", formBody(kToolVector));
    EXPECT_EQ(first.status, 500);
    EXPECT_EQ(first.body, "not json");
    EXPECT_EQ(sandbox.post("/api/Ip", formBody(kToolVector)).status, 0);  // connection closed mid-answer
    SandboxBackend::Response third = sandbox.post("/api/Ip", formBody(kToolVector));
    EXPECT_EQ(third.status, 200);
    EXPECT_EQ(third.json()["code"], 200);

    Json log = sandbox.requests("/api/Ip");
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0]["scripted"], true);
    EXPECT_EQ(log[0]["signature"], "ok");  // still checked, for tests that assert on the SDK's signing
    EXPECT_EQ(log[1]["scripted"], true);
    EXPECT_EQ(log[2]["scripted"], false);
    EXPECT_EQ(log[2]["code"], 200);
}

TEST_F(SandboxTest, RequestsAreRecordedUntilCleared) {
    post("/api/user/account/guestLogin", kGuestVector);
    post("/api/Ip", kToolVector);

    Json all = sandbox.requests("", true);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["method"], "POST");
    EXPECT_EQ(all[0]["path"], "/api/user/account/guestLogin");
    EXPECT_EQ(all[0]["fields"]["imei"], "dev-0001");
    EXPECT_EQ(all[0]["fields"]["sign"], "a1cb697454f1542b86260fe8711b65b3");
    EXPECT_EQ(all[1]["path"], "/api/Ip");
    EXPECT_TRUE(sandbox.requests().empty());
}

TEST_F(SandboxTest, AccountsUsersAndBindingsBehaveLikeTheBackend) {
    Json guest = call("/api/user/account/guestLogin", Kind::LoginPay, {{"imei", "dev-7"}})["result"];
    Json login = call("/api/user/login", Kind::LoginPay,
                      {{"account_token", text(guest, "account_token")}, {"bind_data_type", "list"}});
    ASSERT_EQ(login["code"], 200) << login.dump();
    std::string userId = text(login["result"], "user_id");
    std::string token = text(login["result"], "token");
    EXPECT_EQ(login["result"]["is_new"], 1);
    EXPECT_EQ(login["result"]["user"]["create_time"], kNow);
    EXPECT_EQ(login["result"]["bind_data"],
              Json::parse(R"([{"account_type":"guest","open_id":"dev-7","bind_time":1767225600}])"));

    EXPECT_EQ(call("/api/user/login/verify", Kind::LoginPay, {{"token", token}})["code"], 200);
    EXPECT_EQ(call("/api/user/login/autoLogin", Kind::LoginPay, {{"token", token}})["result"]["user_id"],
              userId);
    EXPECT_EQ(call("/api/user/login/verify", Kind::LoginPay, {{"token", "nope"}})["code"], 20004);

    // Binding Apple makes its later logins reach the same user; unbinding frees it again.
    Json apple =
        call("/api/user/account/appleLogin", Kind::LoginPay, {{"identityToken", "jwt"}, {"userID", "001.a"}});
    std::string appleToken = text(apple["result"], "account_token");
    EXPECT_EQ(call("/api/user/account/bind", Kind::LoginPay,
                   {{"token", token}, {"account_token", appleToken}})["code"],
              200);
    Json again = call("/api/user/account/appleLogin", Kind::LoginPay,
                      {{"identityToken", "jwt2"}, {"userID", "001.a"}});
    EXPECT_EQ(again["result"]["bind_user_id"], userId);
    EXPECT_EQ(call("/api/user/login", Kind::LoginPay,
                   {{"account_token", text(again["result"], "account_token")}})["result"]["user_id"],
              userId);

    Json other = call("/api/user/account/guestLogin", Kind::LoginPay, {{"imei", "dev-8"}})["result"];
    std::string otherToken = text(
        call("/api/user/login", Kind::LoginPay, {{"account_token", text(other, "account_token")}})["result"],
        "token");
    EXPECT_EQ(call("/api/user/account/bind", Kind::LoginPay,
                   {{"token", otherToken}, {"account_token", appleToken}})["code"],
              20007);
    EXPECT_EQ(call("/api/user/account/unBind", Kind::LoginPay,
                   {{"token", token}, {"account_token", appleToken}})["code"],
              200);
    EXPECT_EQ(call("/api/user/account/unBind", Kind::LoginPay,
                   {{"token", token}, {"account_token", text(guest, "account_token")}})["code"],
              20010);
    EXPECT_EQ(
        call("/api/user/account/appleLogin", Kind::LoginPay, {{"identityToken", "invalid-jwt"}})["code"],
        20002);

    // Deletion waits out its grace period and can be withdrawn; after it the user is gone.
    EXPECT_EQ(call("/api/user/del/close", Kind::LoginPay, {{"token", token}})["code"], 20011);
    EXPECT_EQ(call("/api/user/del", Kind::LoginPay, {{"token", token}})["result"]["del_status"], 1);
    EXPECT_EQ(call("/api/user/del/close", Kind::LoginPay, {{"token", token}})["result"]["del_status"], 0);
    EXPECT_EQ(call("/api/user/del", Kind::LoginPay, {{"token", token}})["code"], 200);
    const int64_t weekLater = kNow + 7 * 86400;
    sandbox.pinTime(weekLater);
    EXPECT_EQ(call("/api/user/login/verify", Kind::LoginPay, {{"token", token}}, weekLater)["code"], 20004);
    EXPECT_EQ(sandbox.state()["deleted_users"], 1);
    Json fresh =
        call("/api/user/account/guestLogin", Kind::LoginPay, {{"imei", "dev-7"}}, weekLater)["result"];
    EXPECT_EQ(fresh["is_new"], 1);
    Json reborn =
        call("/api/user/login", Kind::LoginPay, {{"account_token", text(fresh, "account_token")}}, weekLater);
    EXPECT_NE(text(reborn["result"], "user_id"), userId);
}

TEST_F(SandboxTest, PhoneLoginNeedsTheCodesItSent) {
    Json image = call("/api/common/VerifyCode", Kind::LoginPay)["result"];
    std::string key = text(image, "img_key");
    std::string imageCode = sandbox.state()["image_codes"][key];
    auto sms = [&](const std::string& code) {
        return call("/api/common/sms/sendLoginSmsCode", Kind::LoginPay,
                    {{"mobile", "13800000000"}, {"img_key", key}, {"img_code", code}})["code"];
    };
    EXPECT_EQ(sms("0000"), 20006);
    EXPECT_EQ(sms(imageCode), 200);
    EXPECT_EQ(sms(imageCode), 20006);  // an image code is used once

    auto login = [&](const std::string& code) {
        return call("/api/user/account/mobileLogin", Kind::LoginPay,
                    {{"mobile", "13800000000"}, {"code", code}});
    };
    EXPECT_EQ(login("654321")["code"], 20005);
    std::string smsCode = sandbox.state()["sms_codes"]["13800000000"];
    Json ok = login(smsCode);
    EXPECT_EQ(ok["code"], 200);
    EXPECT_EQ(ok["result"]["account_type"], "mobile");
    EXPECT_EQ(login(smsCode)["code"], 20005);  // and so is an SMS code
}

TEST_F(SandboxTest, OrdersAreCreatedVerifiedAndRestored) {
    Json products = call("/api/recharge/create/getProduct", Kind::LoginPay)["result"]["product"];
    ASSERT_FALSE(products.empty());
    std::string sku = text(products[0], "pay_product_id");

    Json order = call("/api/recharge/create", Kind::LoginPay,
                      {{"pay_product_id", sku}, {"extension", "role=7&srv=3"}});
    ASSERT_EQ(order["code"], 200) << order.dump();
    std::string orderId = text(order["result"], "order_id");
    EXPECT_EQ(order["result"]["sku_id"], sku);
    EXPECT_EQ(order["result"]["extension"], "role=7&srv=3");

    auto verify = [&](const std::string& id, const std::string& receipt) {
        return call(
            "/api/recharge/notify/apple", Kind::LoginPay,
            {{"order_id", id}, {"sku_id", sku}, {"payment", "990000.000000"}, {"receiptData", receipt}});
    };
    EXPECT_EQ(verify("KV0", "MIIT+x/y=")["code"], 21002);
    EXPECT_EQ(verify(orderId, "")["code"], 21003);
    EXPECT_EQ(verify(orderId, "MIIT+x/y=")["result"]["repeat"], 0);
    EXPECT_EQ(verify(orderId, "MIIT+x/y=")["result"]["repeat"], 1);
    Json paid = sandbox.state()["orders"][0];
    EXPECT_EQ(paid["status"], "paid");
    EXPECT_EQ(paid["payment"], "990000.000000");

    Json sub =
        call("/api/recharge/create/sub", Kind::LoginPay, {{"pay_product_id", "com.palisk.demo.vip.monthly"}});
    ASSERT_EQ(sub["code"], 200);
    Json subPaid = call("/api/recharge/SubNotify/apple", Kind::LoginPay,
                        {{"order_id", text(sub["result"], "sub_id")}, {"receiptData", "MIIT"}});
    EXPECT_EQ(subPaid["result"]["expire_time"], kNow + 30 * 86400);

    Json restore = call(
        "/api/recharge/SubNotify/verifyRestore", Kind::LoginPay,
        {{"pay_type", "2"},
         {"sub_list",
          R"([{"sku_id":"com.palisk.demo.vip.monthly","original_transaction_id":"1","transaction_id":"2"},)"
          R"({"sku_id":"com.other","original_transaction_id":"3","transaction_id":"4"}])"}});
    EXPECT_EQ(restore["result"]["sub_list"].size(), 1u);
    EXPECT_EQ(restore["result"]["pay_type"], "2");
}

}  // namespace
