// VK and LINE logins end to end: palisk with the console engine on the sample bundle (its VK.plist
// and LINE.plist), against kivo-sandbox.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/foundation/PropertyList.h"
#include "tests/app/PaliskSession.h"
#include "tests/support/SandboxBackend.h"
#include "tests/support/TestJson.h"

using kivo::Json;
using kivo::test::EngineLine;
using kivo::test::parsed;
using kivo::test::requestLine;
using kivo::test::SandboxBackend;

namespace {

// The partner clients start first; their start-up errors arrive before its answer.
const std::string kStart = requestLine("kivo", "initSDK", 1, Json::object()) + ":wait\n";

// A test calls start before it runs palisk or asks which account requests arrived: sandbox is null
// until then, and accountPaths and fieldsOf dereference it. The sandbox belongs to the fixture, so
// its recorded requests can still be read after the palisk session has ended.
class VKLineThroughPalisk : public ::testing::Test {
protected:
    // The sandbox's configuration with the partner entries given (null: left out).
    void start(const Json& vk = {{"App_Key", "51900001"}},
               const Json& line = {{"Channel_Id", "1657000001"}}) {
        sandbox = kivo::test::startSandboxForBundle([&](Json& config) {
            // A default-constructed Json is null, so start(Json(), ...) adds no VK entry, while an
            // entry with a useless value is still written.
            if (!vk.is_null()) config["KivoSDK_VK"] = vk;
            if (!line.is_null()) config["KivoSDK_Line"] = line;
        });
    }

    // Keyed by callback id as text: the answer to request 2 is found under "2", whatever order the
    // answers came in.
    static std::map<std::string, Json> answers(const std::vector<EngineLine>& lines) {
        return kivo::test::answersById(lines);
    }
    static std::vector<Json> sdkErrors(const std::vector<EngineLine>& lines) {
        return kivo::test::sdkErrorsIn(lines);
    }

    std::vector<std::string> accountPaths() const { return kivo::test::userPaths(*sandbox); }
    Json fieldsOf(const std::string& path) const { return kivo::test::requestFields(*sandbox, path); }

    std::unique_ptr<SandboxBackend> sandbox;
};

TEST_F(VKLineThroughPalisk, UserLoginsReachTheirAccountLoginsWithThePartnersAnswer) {
    start();
    auto lines = kivo::test::runSession(
        kStart + requestLine("kivo", "userLogin", 2, {{"mainOrder", "vk"}}) + ":wait\n" +
        // Coming back to the app after the answer cannot fail the login again.
        ":app resign\n:app active\n" + requestLine("kivo", "userLogin", 3, {{"mainOrder", "line"}}) +
        ":wait\n" +
        // A VK ID token goes to the other VK path.
        requestLine("accountLogin", "vk", 4, {{"id_token", "vkid.token.1"}, {"user_id", "51234567"}}) +
        ":wait\n");
    auto got = answers(lines);
    // Other components of the test configuration report theirs.
    for (const Json& e : sdkErrors(lines)) {
        // Only the two codes that missing VK and LINE settings produce are ruled out; errors with
        // other codes are let through.
        EXPECT_NE(e.value("errCode", ""), "40401");
        EXPECT_NE(e.value("errCode", ""), "40201");
    }
    for (const char* id : {"2", "3", "4"}) {
        SCOPED_TRACE(id);
        // Stops before got[id] is used, since operator[] on the map would insert a null answer for
        // an id that never came.
        ASSERT_TRUE(got.count(id));
        EXPECT_EQ(got[id]["code"], "0") << got[id];
    }
    for (const char* id : {"2", "3"}) {
        Json user = parsed(got[id]["content"]);
        EXPECT_FALSE(user.value("user_id", "").empty()) << user;
        EXPECT_FALSE(user.value("token", "").empty()) << user;
    }
    // Request 4 is an accountLogin, so its answer carries an account_token and not the user_id and
    // token of a finished user login.
    EXPECT_FALSE(parsed(got["4"]["content"]).value("account_token", "").empty()) << got["4"];

    // Both order and number count here. Each userLogin makes two requests, its partner's account
    // login and then /api/user/login; the accountLogin makes one. A login repeated by the return
    // to the app would lengthen the list and fail.
    EXPECT_EQ(accountPaths(), (std::vector<std::string>{"/api/user/account/vkLogin", "/api/user/login",
                                                        "/api/user/account/lineLogin", "/api/user/login",
                                                        "/api/user/account/vkIdLogin"}));
    // The partners' tokens reach the account logins only, never a trace.
    for (const Json& r : sandbox->requests()) {
        // rfind with position 0 matches only at the start, so this skips every request whose path
        // lacks the trace prefix.
        if (r.value("path", "").rfind("/api/game_trace", 0) != 0) continue;
        // Searching the dump of the whole request finds a token in whichever field it turns up.
        const std::string text = r.dump();
        EXPECT_EQ(text.find("demo.vk.access-token.001"), std::string::npos) << text;
        EXPECT_EQ(text.find("demo.line.access-token.001"), std::string::npos) << text;
    }
    Json vk = fieldsOf("/api/user/account/vkLogin");
    EXPECT_EQ(vk.value("access_token", ""), "demo.vk.access-token.001");
    EXPECT_EQ(vk.value("user_id", ""), "51234567");
    Json line = fieldsOf("/api/user/account/lineLogin");
    EXPECT_EQ(line.value("access_token", ""), "demo.line.access-token.001");
    EXPECT_EQ(line.value("user_id", ""), "U4af4980629000000000000000000d001");
}

TEST_F(VKLineThroughPalisk, CancelledPartnerLoginsAnswerTheirCodeAndText) {
    start();
    // The outcomes have to be in the bundle before runSession starts palisk.
    kivo::test::writeBundleFile("VK.plist", *kivo::writeXmlPropertyList(Json{{"Outcome", "cancel"}}));
    kivo::test::writeBundleFile("LINE.plist", *kivo::writeXmlPropertyList(Json{{"Outcome", "cancel"}}));
    auto got = answers(
        kivo::test::runSession(kStart + requestLine("kivo", "userLogin", 2, {{"mainOrder", "vk"}}) +
                               requestLine("kivo", "userLogin", 3, {{"mainOrder", "line"}}) + ":wait\n"));
    ASSERT_TRUE(got.count("2") && got.count("3"));
    EXPECT_EQ(got["2"]["code"], "40404");
    EXPECT_EQ(got["2"]["content"], "state:6, error:User canceled request");
    EXPECT_EQ(got["3"]["code"], "40203");
    EXPECT_EQ(got["3"]["content"], "获取失败");
    // A cancelled login ends at the partner: no account request may reach the sandbox.
    EXPECT_TRUE(accountPaths().empty());
}

TEST_F(VKLineThroughPalisk, MissingSettingsAreStartErrorsAndLoginsAreNotInitialised) {
    // The two settings fail differently. VK has no entry at all; LINE has one whose Channel_Id is
    // not empty, yet the error expected below reports channel_id as empty, so this text has to
    // count as not configured.
    start(Json(), Json{{"Channel_Id", "KivoSDK_P_Line_Channel_Id"}});
    auto lines = kivo::test::runSession(kStart + requestLine("kivo", "userLogin", 2, {{"mainOrder", "vk"}}) +
                                        requestLine("kivo", "userLogin", 3, {{"mainOrder", "line"}}) +
                                        requestLine("vk", "share", 4, {{"text", "hi"}}) + ":wait\n");
    // Later errors with the same code replace earlier ones, and codes not looked up are ignored. A
    // code that never came reads as an empty string and fails its comparison.
    std::map<std::string, std::string> errors;
    for (const Json& e : sdkErrors(lines)) errors[e.value("errCode", "")] = e.value("errMsg", "");
    EXPECT_EQ(errors["40401"], "未配置vk应用信息（vk后台应用编号、秘钥）");
    EXPECT_EQ(
        errors["40201"],
        "【KivoSDK_IOS_Error】未配置KivoSDK_Line配置参数。errorcode：40201 errorMsg:参数为空（channel_id）");
    auto got = answers(lines);
    EXPECT_EQ(got["2"]["code"], "40402");
    EXPECT_EQ(got["2"]["content"], "vkSDK未初始化");
    EXPECT_EQ(got["3"]["code"], "40202");
    EXPECT_EQ(got["3"]["content"], "SDK未初始化/初始化失败");
    // Sharing is refused with the same code as the VK login in request 2.
    EXPECT_EQ(got["4"]["code"], "40402");
    EXPECT_TRUE(accountPaths().empty());
}

// Unlike the cancel test, this one writes no VK.plist, so the share result follows from the one
// the bundle already has.
TEST_F(VKLineThroughPalisk, ShareAnswersAsTheBundleScriptsTheDialog) {
    start();
    auto got = answers(kivo::test::runSession(
        kStart +
        requestLine("vk", "share", 2, {{"text", "Come and play"}, {"link_url", "https://palisk.example/i"}}) +
        ":wait\n"));
    EXPECT_EQ(got["2"]["code"], "0");
    EXPECT_EQ(got["2"]["content"], "VK分享成功");
}

}  // namespace
