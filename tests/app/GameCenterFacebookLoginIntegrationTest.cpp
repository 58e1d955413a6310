// Game Center and Facebook logins end to end: palisk with the console engine on the sample bundle,
// against kivo-sandbox.
#include <gtest/gtest.h>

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

class SocialLoginsThroughPalisk : public ::testing::Test {
protected:
    void SetUp() override { sandbox = kivo::test::startSandboxForBundle(); }

    // The sample bundle's property list, changed by edit, in place of the copy.
    static void editSampleList(const std::string& name, const std::function<void(Json&)>& edit) {
        auto list = kivo::readPropertyListFile(std::string(KIVO_DEMO_BUNDLE) + "/" + name);
        ASSERT_TRUE(list && list->is_object()) << name;
        edit(*list);
        kivo::test::writeBundleFile(name, *kivo::writeXmlPropertyList(*list));
    }

    // The engine's answers by call identifier, and the SDK errors, of one palisk run.
    void run(const std::string& session) {
        result = kivo::test::runPalisk(session);
        const auto lines = kivo::test::engineLines(result);
        answers = kivo::test::answersById(lines);
        errors = kivo::test::sdkErrorsIn(lines);
    }

    std::vector<std::string> accountPaths() const { return kivo::test::userPaths(*sandbox); }
    Json fieldsOf(const std::string& path) const { return kivo::test::requestFields(*sandbox, path); }

    std::unique_ptr<SandboxBackend> sandbox;
    kivo::test::ChildResult result;
    std::map<std::string, Json> answers;
    std::vector<Json> errors;
};

TEST_F(SocialLoginsThroughPalisk, GameCenterAndFacebookUserLoginsReachTheirAccountLogins) {
    run(requestLine("kivo", "userLogin", 1, {{"mainOrder", "gamecenter"}}) + ":wait\n" +
        requestLine("kivo", "userLogin", 2, {{"mainOrder", "facebook"}, {"params", R"({"server":"2"})"}}) +
        ":wait\n");
    for (const char* id : {"1", "2"}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(answers.count(id));
        ASSERT_EQ(answers[id]["code"], "0") << answers[id];
        Json user = parsed(answers[id]["content"]);
        EXPECT_FALSE(user.value("user_id", "").empty()) << user;
        EXPECT_FALSE(user.value("token", "").empty()) << user;
    }
    EXPECT_EQ(accountPaths(),
              (std::vector<std::string>{"/api/user/account/gameCenterLogin", "/api/user/login",
                                        "/api/user/account/facebookLogin", "/api/user/login"}));

    Json gc = fieldsOf("/api/user/account/gameCenterLogin");
    EXPECT_EQ(gc.value("playerID", ""), "G:1234567890");
    EXPECT_EQ(gc.value("publicKeyUrl", ""), "https://static.gc.apple.com/public-key/gc-prod-9.cer");
    EXPECT_EQ(gc.value("bundleID", ""), "com.palisk.demo");
    for (const char* key : {"signature", "salt", "gc_timestamp"})
        EXPECT_FALSE(gc.value(key, "").empty()) << key;

    Json fb = fieldsOf("/api/user/account/facebookLogin");
    EXPECT_EQ(fb.value("accessToken", ""), "EAAPaliskDemoAccessToken0001");
    EXPECT_EQ(fb.value("authenticationToken", ""), "eyJhbGciOiJSUzI1NiJ9.palisk-demo.authentication-token");
    EXPECT_EQ(fb.value("userID", ""), "10000000000000001");
    EXPECT_EQ(fb.value("limitValidType", ""), "1");  // the sample device has not allowed tracking

    // Only the account logins carry the credentials; the traces of every step have them hidden.
    const std::string signature = gc.value("signature", ""), salt = gc.value("salt", "");
    for (const Json& r : sandbox->requests()) {
        const std::string path = r.value("path", ""), text = r.dump();
        if (path.rfind("/api/user/account/", 0) == 0) continue;
        SCOPED_TRACE(path);
        for (const std::string& secret : {std::string("EAAPaliskDemoAccessToken0001"),
                                          std::string("palisk-demo.authentication-token"), signature, salt})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }

    // The stand-ins' console lines say what reached them, never the tokens.
    EXPECT_NE(result.stderrText.find("Facebook: logIn permissions=public_profile,email tracking=enabled "
                                     "nonce=kivosdk_fb_nonce9000"),
              std::string::npos)
        << result.stderrText;
    EXPECT_NE(result.stderrText.find("GameKit: generateIdentityVerificationSignature"), std::string::npos);
    for (const char* secret : {"EAAPaliskDemoAccessToken0001", "palisk-demo.authentication-token",
                               "palisk-demo-facebook-client-token", signature.c_str(), salt.c_str()})
        EXPECT_EQ(result.stderrText.find(secret), std::string::npos) << secret;
}

TEST_F(SocialLoginsThroughPalisk, PlayerNotSignedInToGameCenterSignsInFromItsView) {
    kivo::test::writeBundleFile("GameCenter.plist", *kivo::writeXmlPropertyList(Json{{"Authenticated", false},
                                                                                     {"PlayerID", "G:55"}}));
    run(requestLine("kivo", "accountLogin", 1, {{"mainOrder", "gamecenter"}}) + ":wait\n");
    ASSERT_TRUE(answers.count("1"));
    EXPECT_EQ(answers["1"]["code"], "0") << answers["1"];
    EXPECT_EQ(fieldsOf("/api/user/account/gameCenterLogin").value("playerID", ""), "G:55");
    EXPECT_NE(result.stderrText.find("GameKit: presentSignInView"), std::string::npos) << result.stderrText;
}

TEST_F(SocialLoginsThroughPalisk, CancelledPartnerLoginsAnswerThePartnersFailure) {
    kivo::test::writeBundleFile("Facebook.plist", *kivo::writeXmlPropertyList(Json{{"Outcome", "cancel"}}));
    kivo::test::writeBundleFile(
        "GameCenter.plist", *kivo::writeXmlPropertyList(Json{{"Authenticated", false}, {"ErrorCode", 2}}));
    run(requestLine("kivo", "userLogin", 1, {{"mainOrder", "facebook"}}) +
        requestLine("kivo", "userLogin", 2, {{"mainOrder", "gamecenter"}}) + ":wait\n");
    ASSERT_TRUE(answers.count("1") && answers.count("2"));
    EXPECT_EQ(answers["1"]["code"], "60104");
    EXPECT_EQ(answers["1"]["content"], "第三方服务商或者登录令牌失败");
    EXPECT_EQ(answers["2"]["code"], "40002");
    EXPECT_EQ(answers["2"]["content"],
              R"(Error Domain=GKErrorDomain Code=2 "The requested operation has been cancelled." )"
              R"(UserInfo={NSLocalizedDescription=The requested operation has been cancelled.})");
    EXPECT_TRUE(accountPaths().empty());
}

TEST_F(SocialLoginsThroughPalisk, MissingFacebookSettingIsAnSdkErrorAtStartAndLoginsFailUninitialised) {
    editSampleList("Info.plist", [](Json& info) { info.erase("FacebookClientToken"); });
    run(requestLine("kivo", "userLogin", 1, {{"mainOrder", "facebook"}}) + ":wait\n" +
        requestLine("facebook", "shareLink", 2, {{"link", "https://palisk.example"}}));
    std::vector<Json> facebookErrors;
    for (const Json& e : errors)
        if (e.value("errCode", "") == "60101") facebookErrors.push_back(e);
    EXPECT_EQ(facebookErrors,
              (std::vector<Json>{
                  {{"errCode", "60101"},
                   {"errMsg", "facebook-初始化失败 -- info.plist中FacebookAppID/FacebookClientToken为空"}}}));
    for (const char* id : {"1", "2"}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(answers.count(id));
        EXPECT_EQ(answers[id]["code"], "60102");
        EXPECT_EQ(answers[id]["content"], "facebook未初始化");
    }
    EXPECT_TRUE(accountPaths().empty());
}

}  // namespace
