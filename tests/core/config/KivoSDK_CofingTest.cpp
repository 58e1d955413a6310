#include "core/config/KivoSDK_Cofing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "core/tools/KivoSDK_LoggerTool.h"
#include "core/tools/KivoSDK_Tool.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

using kivo::Json;

namespace {

const std::string kFileError = "KivoError-->KivoSDKConfig为空 请确认是否有加入至应用";
const std::string kAppInfoError = "KivoError-->AppInfo为空 请确认是否有配置";
const std::string kHttpUrlError = "KivoError-->HttpUrl为空 请确认是否有配置";

// The configuration errors among the console lines.
std::vector<std::string> kivoErrors(const kivo::test::ConsoleCapture& capture) {
    std::vector<std::string> out;
    for (const auto& line : capture.lines()) {
        if (line.rfind("KivoError-->", 0) == 0) out.push_back(line);
    }
    return out;
}

Json urlSet(const std::string& host) {
    return {{"loginUrl", host + "/login"}, {"payUrl", host + "/pay"}, {"toolUrl", host + "/tool"}};
}

// A complete file; each environment's tables point at their own host so a test sees which was chosen.
Json fullConfig() {
    return {
        {"KivoSDK_AppInfo", kivo::test::testAppInfo()},
        {"KivoSDK_HttpUrl", {{"main", urlSet("http://prod")}}},
        {"KivoSDK_HttpUrl_CompanyTest", {{"main", urlSet("http://company")}}},
        {"KivoSDK_HttpUrl_OutsideTest", {{"main", urlSet("http://outside")}}},
        {"KivoSDK_HttpTraceUrl", Json::array({"http://prod-trace", "http://prod-trace2"})},
        {"KivoSDK_HttpTraceUrl_CompanyTest", Json::array({"http://test-trace"})},
        {"KivoSDK_VK", {{"App_Key", "51234567"}}},
        {"KivoSDK_AIHelp", {{"App_Key", "k"}, {"App_Domain", "KivoSDK_P_App_Domain"}, {"Count", 3}}},
        {"Top_Placeholder", "KivoSDK_P_top"},
    };
}

class Config : public testing::Test {
protected:
    // Writes the file as an XML property list and loads it as a fresh process would.
    void load(const Json& file) {
        kivo::test::writeBundleFile("KivoSDKConfig.plist", *kivo::writeXmlPropertyList(file));
        KivoSDK_Cofing::reloadForTesting();
    }
    void loadWithAppInfo(const std::function<void(Json&)>& edit) {
        Json file = fullConfig();
        edit(file["KivoSDK_AppInfo"]);
        load(file);
    }
    static KivoSDK_Cofing& config() { return KivoSDK_Cofing::ShareInstance(); }
    size_t consoleCount(const std::string& line) const {
        auto lines = console_.lines();
        return size_t(std::count(lines.begin(), lines.end(), line));
    }
    static bool logIsOn() {
        kivo::test::ConsoleCapture capture;
        KivoSDK_LoggerTool::logWithFormat("probe");
        return capture.contains("probe");
    }

    kivo::test::ConsoleCapture console_;
};

TEST_F(Config, LoadsIdentitiesFromXmlOrBinaryFile) {
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        Json file = fullConfig();
        kivo::test::writeBundleFile("KivoSDKConfig.plist", binary ? *kivo::writeBinaryPropertyList(file)
                                                                  : *kivo::writeXmlPropertyList(file));
        KivoSDK_Cofing::reloadForTesting();
        EXPECT_EQ(config().getConfigError(), std::nullopt);
        EXPECT_EQ(config().getAppId(), "1001");
        EXPECT_EQ(config().getAppSecret(), "s-login");
        EXPECT_EQ(config().getTool_AppId(), "2001");
        EXPECT_EQ(config().getTool_AppSecret(), "s-tool");
        EXPECT_EQ(config().getTrace_AppId(), "3001");
        EXPECT_EQ(config().getTrace_AppSecret(), "s-trace");
        EXPECT_EQ(config().getSign_Prefix(), "pk");
    }
    // No secret or prefix ever reaches the console.
    for (const auto& line : console_.lines()) {
        EXPECT_EQ(line.find("s-login"), std::string::npos) << line;
        EXPECT_EQ(line.find("s-tool"), std::string::npos) << line;
        EXPECT_EQ(line.find("s-trace"), std::string::npos) << line;
    }
}

TEST_F(Config, EnvironmentSelectsBaseUrlAndTraceTables) {
    struct Case {
        std::optional<Json> type;  // nothing: key absent
        int32_t asRead;
        int32_t effective;
        std::string host;
        std::vector<std::string> trace;
    };
    const std::vector<std::string> prodTrace{"http://prod-trace", "http://prod-trace2"};
    const std::vector<std::string> testTrace{"http://test-trace"};
    const Case cases[] = {
        {Json(1), 1, 1, "http://company", testTrace},
        {Json(2), 2, 2, "http://outside", testTrace},
        {Json(3), 3, 3, "http://prod", prodTrace},
        {Json(0), 0, 3, "http://prod", prodTrace},
        {Json(4), 4, 3, "http://prod", prodTrace},
        {Json(-1), -1, 3, "http://prod", prodTrace},
        {std::nullopt, 0, 3, "http://prod", prodTrace},
        {Json("KivoSDK_P_HttpUrl_Type"), 0, 3, "http://prod", prodTrace},
        {Json("1"), 1, 1, "http://company", testTrace},
        {Json(" 2 sets"), 2, 2, "http://outside", testTrace},
        {Json(2.9), 2, 2, "http://outside", testTrace},
        {Json("test"), 0, 3, "http://prod", prodTrace},
        {Json::array({1}), 0, 3, "http://prod", prodTrace},
        {Json(int64_t(1) << 40), INT32_MAX, 3, "http://prod", prodTrace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type ? c.type->dump() : "absent");
        loadWithAppInfo([&](Json& info) {
            if (c.type) info["HttpUrl_Type"] = *c.type;
        });
        ASSERT_EQ(config().getConfigError(), std::nullopt);
        EXPECT_EQ(config().o_httpUrl_type(), c.asRead);
        EXPECT_EQ(config().getHttpUrlType(), c.effective);
        kivo::OptText error;
        EXPECT_EQ(config().getHttpUrlDicFromSDKPlist(&error), Json({{"main", urlSet(c.host)}}));
        EXPECT_EQ(error, std::nullopt);
        EXPECT_EQ(config().getHttpTraceUrlArrFromSDKPlist(), c.trace);
    }
}

TEST_F(Config, StopsAtTheFirstMissingRequiredKey) {
    struct Case {
        std::string name;
        std::function<void(Json&)> edit;
        std::string error;
    };
    const Case cases[] = {
        {"App_Id absent", [](Json& i) { i.erase("App_Id"); }, "KivoError-->sdk_AppId为空 请确认是否有配置"},
        {"App_Id placeholder", [](Json& i) { i["App_Id"] = "KivoSDK_P_App_Id"; },
         "KivoError-->sdk_AppId为空 请确认是否有配置"},
        {"App_Id blank", [](Json& i) { i["App_Id"] = " \t "; }, "KivoError-->sdk_AppId为空 请确认是否有配置"},
        {"App_Id a number", [](Json& i) { i["App_Id"] = 1001; },
         "KivoError-->sdk_AppId为空 请确认是否有配置"},
        {"App_Secret and later absent",
         [](Json& i) {
             i.erase("App_Secret");
             i.erase("Tool_App_Id");
             i.erase("Sign_Prefix");
         },
         "KivoError-->sdk_AppSecret为空 请确认是否有配置"},
        {"Tool_App_Id empty", [](Json& i) { i["Tool_App_Id"] = ""; },
         "KivoError-->tool_AppId为空 请确认是否有配置"},
        {"Tool_App_Secret absent", [](Json& i) { i.erase("Tool_App_Secret"); },
         "KivoError-->tool_AppSecret为空 请确认是否有配置"},
        {"Trace_App_Id placeholder", [](Json& i) { i["Trace_App_Id"] = "x-KivoSDK_P_-y"; },
         "KivoError-->o_trace_appId为空 请确认是否有配置"},
        {"Sign_Prefix absent", [](Json& i) { i.erase("Sign_Prefix"); },
         "KivoError-->Sign_Prefix为空 请确认是否有配置"},
        {"Sign_Prefix too short", [](Json& i) { i["Sign_Prefix"] = "p"; },
         "KivoError-->Sign_Prefix为空 请确认是否有配置"},
        {"Sign_Prefix too long", [](Json& i) { i["Sign_Prefix"] = "pkx"; },
         "KivoError-->Sign_Prefix为空 请确认是否有配置"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kivo::test::ConsoleCapture capture;
        loadWithAppInfo([&](Json& info) {
            info["Log_Enable"] = 1;  // never reached
            c.edit(info);
        });
        EXPECT_EQ(config().getConfigError(), c.error);
        EXPECT_EQ(kivoErrors(capture), std::vector<std::string>(1, c.error))
            << "the first missing item only, once";
        // Nothing of the partial read survives.
        EXPECT_EQ(config().getAppId(), "");
        EXPECT_EQ(config().getSign_Prefix(), "");
        EXPECT_EQ(config().getValueForInfoPlistWithKey("KivoSDK_VK"), Json(""));
        EXPECT_TRUE(config().getHttpTraceUrlArrFromSDKPlist().empty());
        EXPECT_FALSE(logIsOn());
    }
}

TEST_F(Config, OptionalValuesNeverFail) {
    loadWithAppInfo([](Json& info) {
        info.erase("Trace_App_Secret");
        info["HttpUrl_Type"] = "KivoSDK_P_x";
    });
    EXPECT_EQ(config().getConfigError(), std::nullopt);
    EXPECT_EQ(config().getTrace_AppSecret(), "");
    EXPECT_EQ(config().getHttpUrlType(), 3);

    Json file = fullConfig();
    file.erase("KivoSDK_HttpTraceUrl");
    load(file);
    EXPECT_EQ(config().getConfigError(), std::nullopt);
    EXPECT_TRUE(config().getHttpTraceUrlArrFromSDKPlist().empty());
    EXPECT_TRUE(console_.lines().empty());
}

TEST_F(Config, MissingFileOrAppInfoIsAConfigurationError) {
    struct Case {
        std::string name;
        std::optional<std::string> contents;  // nothing: no file
        std::string error;
    };
    Json noAppInfo = fullConfig();
    noAppInfo.erase("KivoSDK_AppInfo");
    Json appInfoText = fullConfig();
    appInfoText["KivoSDK_AppInfo"] = "1001";
    const Case cases[] = {
        {"no file", std::nullopt, kFileError},
        {"not a property list", "{\"KivoSDK_AppInfo\": 1", kFileError},
        {"an array", *kivo::writeXmlPropertyList(Json::array({1, 2})), kFileError},
        {"no AppInfo", *kivo::writeXmlPropertyList(noAppInfo), kAppInfoError},
        {"AppInfo a text", *kivo::writeXmlPropertyList(appInfoText), kAppInfoError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = kivo::test::bundleDir() + "/KivoSDKConfig.plist";
        std::filesystem::remove(path);
        if (c.contents) kivo::test::writeBundleFile("KivoSDKConfig.plist", *c.contents);
        kivo::test::ConsoleCapture capture;
        KivoSDK_Cofing::reloadForTesting();
        EXPECT_EQ(config().getConfigError(), c.error);
        EXPECT_EQ(kivoErrors(capture), std::vector<std::string>(1, c.error));
    }
}

TEST_F(Config, EveryLaterAccessReportsTheSameError) {
    std::filesystem::remove(kivo::test::bundleDir() + "/KivoSDKConfig.plist");
    KivoSDK_Cofing::reloadForTesting();
    // Writing a good file afterwards changes nothing: the file is read once.
    kivo::test::writeBundleFile("KivoSDKConfig.plist", *kivo::writeXmlPropertyList(fullConfig()));

    std::vector<kivo::OptText> seen(8);
    std::vector<kivo::OptText> urlErrors(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            seen[i] = KivoSDK_Cofing::ShareInstance().getConfigError();
            EXPECT_EQ(KivoSDK_Cofing::ShareInstance().getHttpUrlDicFromSDKPlist(&urlErrors[i]),
                      Json::object());
        });
    }
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], kFileError);
        EXPECT_EQ(urlErrors[i], kFileError);
    }
    EXPECT_EQ(config().getAppId(), "");
    EXPECT_EQ(consoleCount(kFileError), 1u);
    EXPECT_EQ(consoleCount(kHttpUrlError), 0u);
}

TEST_F(Config, ConcurrentFirstCallsLoadOnce) {
    // The first use since the shared test main forgot the configuration, as in a new process.
    std::vector<kivo::OptText> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] { seen[i] = KivoSDK_Cofing::ShareInstance().getConfigError(); });
    }
    for (auto& t : threads) t.join();
    for (const auto& error : seen) EXPECT_EQ(error, seen.front());
    EXPECT_LE(consoleCount(kFileError), 1u);
}

TEST_F(Config, MissingBaseUrlTableLeavesOnlyThoseServicesWithoutCandidates) {
    struct Case {
        std::string name;
        std::optional<Json> table;  // nothing: key absent
    };
    const Case cases[] = {
        {"absent", std::nullopt},
        {"a text", Json("http://prod")},
        {"no sets", Json::object()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json file = fullConfig();
        if (c.table) {
            file["KivoSDK_HttpUrl"] = *c.table;
        } else {
            file.erase("KivoSDK_HttpUrl");
        }
        kivo::test::ConsoleCapture capture;
        load(file);
        for (int call = 0; call < 2; ++call) {
            kivo::OptText error;
            EXPECT_EQ(config().getHttpUrlDicFromSDKPlist(&error), Json::object());
            EXPECT_EQ(error, kHttpUrlError);
            EXPECT_EQ(config().getHttpUrlDicFromSDKPlist(), Json::object());
        }
        EXPECT_EQ(kivoErrors(capture), std::vector<std::string>(1, kHttpUrlError));
        EXPECT_EQ(config().getConfigError(), std::nullopt);
        EXPECT_EQ(config().getAppId(), "1001");
        EXPECT_EQ(config().getHttpTraceUrlArrFromSDKPlist().size(), 2u);
    }
}

TEST_F(Config, PlaceholdersCountAsEmptyInsideDictionariesOnly) {
    load(fullConfig());
    const Json aihelp = config().getValueForInfoPlistWithKey("KivoSDK_AIHelp");
    EXPECT_EQ(KivoSDK_Cofing::getValueFromConfig(aihelp, "App_Key"), Json("k"));
    EXPECT_EQ(KivoSDK_Cofing::getValueFromConfig(aihelp, "App_Domain"), Json(""));
    EXPECT_EQ(KivoSDK_Cofing::getValueFromConfig(aihelp, "Count"), Json(3));  // texts only
    EXPECT_EQ(KivoSDK_Cofing::getValueFromConfig(aihelp, "App_Id"), std::nullopt);
    const Json nested = {{"d", {{"x", "KivoSDK_P_x"}}}};
    EXPECT_EQ(KivoSDK_Cofing::getValueFromConfig(nested, "d"), nested["d"]);  // returned unchanged

    // Top-level values are as stored.
    EXPECT_EQ(config().getValueForInfoPlistWithKey("Top_Placeholder"), Json("KivoSDK_P_top"));
    const Json absent = config().getValueForInfoPlistWithKey("KivoSDK_Line");
    EXPECT_EQ(absent, Json(""));
    EXPECT_EQ(KivoSDK_Cofing::getValueFromConfig(absent, "Channel_Id"), std::nullopt);
    EXPECT_EQ(KivoSDK_Cofing::getValueFromConfig(std::optional<Json>(), "Channel_Id"), std::nullopt);
}

TEST_F(Config, LogEnableSetsTheConsoleLog) {
    struct Case {
        std::optional<Json> value;  // nothing: key absent
        bool on;
    };
    const Case cases[] = {
        {Json(1), true},
        {Json(0), false},
        {Json(-3), false},
        {Json("2"), true},
        {Json("0"), false},
        {Json(true), true},
        {Json("KivoSDK_P_Log"), false},
        {std::nullopt, false},
        {Json("yes"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value->dump() : "absent");
        loadWithAppInfo([&](Json& info) {
            if (c.value) info["Log_Enable"] = *c.value;
        });
        ASSERT_EQ(config().getConfigError(), std::nullopt);
        EXPECT_EQ(logIsOn(), c.on);
    }
}

TEST_F(Config, DemoConfigurationIsCompleteAndLocal) {
    // Not beside __FILE__: a compiler cache may record the source path relative to the build folder.
    auto demo = std::filesystem::path(KIVO_DEMO_BUNDLE_SOURCE) / "KivoSDKConfig.plist";
    std::ifstream in(demo, std::ios::binary);
    ASSERT_TRUE(in) << demo;
    kivo::test::writeBundleFile("KivoSDKConfig.plist", std::string(std::istreambuf_iterator<char>(in), {}));
    KivoSDK_Cofing::reloadForTesting();

    ASSERT_EQ(config().getConfigError(), std::nullopt);
    EXPECT_EQ(config().getSign_Prefix().size(), 2u);
    EXPECT_FALSE(config().getTrace_AppSecret().empty());
    const Json sets = config().getHttpUrlDicFromSDKPlist();
    ASSERT_FALSE(sets.empty());
    for (const auto& [name, set] : sets.items()) {
        for (const char* service : {"loginUrl", "payUrl", "toolUrl"}) {
            EXPECT_EQ(kivo::textMember(set, service), "http://127.0.0.1:18080") << name << " " << service;
        }
    }
    EXPECT_EQ(config().getHttpTraceUrlArrFromSDKPlist(), std::vector<std::string>{"http://127.0.0.1:18080"});
    const std::pair<const char*, std::vector<const char*>> partners[] = {
        {"KivoSDK_VK", {"App_Key"}},
        {"KivoSDK_Line", {"Channel_Id"}},
        {"KivoSDK_KivoAcc", {"App_Id", "App_Secret", "KivoAcc_Url"}},
        {"KivoSDK_JGPush", {"App_Key"}},
        {"KivoSDK_AIHelp", {"App_Key", "App_Domain", "App_Id"}},
        {"KivoSDK_Appsflyer", {"Dev_Key", "App_Id"}},
    };
    for (const auto& [dict, keys] : partners) {
        for (const char* key : keys) {
            EXPECT_FALSE(KivoSDK_Tool::isEmpty(
                KivoSDK_Cofing::getValueFromConfig(config().getValueForInfoPlistWithKey(dict), key)))
                << dict << " " << key;
        }
    }
}

}  // namespace
