/*
 * Feeds scripted requests to palisk through runSession and checks what it prints back. One helper
 * builds the input lines, another picks the answer messages out of the engine output, and a third
 * decodes the JSON text inside an answer. Tests that look at single answers index them by
 * position, so they depend on the printed order being kept and assert the count first.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "platform/foundation/Json.h"
#include "tests/app/PaliskSession.h"

using kivo::Json;
using kivo::test::EngineLine;
using kivo::test::runSession;

namespace {

// The newline ends the request, so results can be joined with + into one script. args goes in as a
// string, not as a nested object, so its text stays as given even when it is JSON or empty.
std::string request(const std::string& mainOrder, const std::string& subOrder, const std::string& callbackId,
                    const std::string& args) {
    return Json{{"mainOrder", mainOrder}, {"subOrder", subOrder}, {"callbackId", callbackId}, {"args", args}}
               .dump() +
           "\n";
}

// The answers to engine calls, in the order palisk printed them.
std::vector<Json> answers(const std::vector<EngineLine>& lines) {
    std::vector<Json> out;
    for (const auto& line : lines) {
        if (line.method == "ReceivePlatformReceipt") out.push_back(line.message);
    }
    return out;
}

// Missing or malformed content gives a discarded value instead of an exception, and comparing that
// with an expected object fails.
Json content(const Json& answer) {
    return Json::parse(answer.value("content", ""), nullptr, false);
}

TEST(SystemMessages, DeviceAndComponentFactsThroughPalisk) {
    const std::string unknownInfo = R"({"tag":"cpu_temperature"})";
    int exitCode = -1;
    auto lines =
        runSession(request("sys", "version", "1", R"({"tag":"KivoSDK_BasicLib"})") +
                       request("sys", "info", "2", unknownInfo) + request("sys", "kivoAdfrom", "3", "") +
                       request("kivo", "componentInfo", "4", "{}") + ":wait\n",
                   &exitCode);
    EXPECT_EQ(exitCode, 0);
    auto got = answers(lines);
    ASSERT_EQ(got.size(), 4u);

    EXPECT_EQ(got[0].value("code", ""), "0");
    EXPECT_EQ(content(got[0]), (Json{{"majorV", "0"}, {"minorV", "2"}, {"buildV", "2"}, {"fixV", "0"}}));

    // The whole message is compared: here the content is the request's own args, handed back
    // character for character.
    EXPECT_EQ(got[1], (Json{{"code", "20102"}, {"callbackId", "2"}, {"content", unknownInfo}}));

    EXPECT_EQ(got[2].value("code", ""), "0");
    EXPECT_EQ(content(got[2]), (Json{{"adfrom", "ios"}, {"adfrom2", "ios_com.palisk.demo"}}));

    EXPECT_EQ(got[3].value("code", ""), "0");
    const Json list = content(got[3]).value("component", Json());
    ASSERT_TRUE(list.is_array());
    std::set<std::string> tags;
    for (const Json& entry : list) {
        SCOPED_TRACE(entry.dump());
        EXPECT_TRUE(entry.value("status", "") == "1" || entry.value("status", "") == "0");
        EXPECT_TRUE(
            std::regex_match(entry.value("version", ""), std::regex(R"([0-9]+\.[0-9]+\.[0-9]+\.[0-9]+)")));
        // insert reports false for a tag already in the set, so a repeated tag fails here.
        EXPECT_TRUE(tags.insert(entry.value("tag", "")).second) << "listed twice";
    }
    for (const char* tag : {"KivoSDK_Common", "KivoSDK_BasicLib", "KivoSDK_Resource", "KivoSDK_Unity"}) {
        EXPECT_EQ(tags.count(tag), 1u) << tag;
    }
}

TEST(SystemMessages, InitSdkAnswersTwoSecondsLater) {
    // On palisk's manual clock: a request sent 1.99 s after initSDK is answered at once, initSDK
    // only once 2 s have passed, and before a request sent after that.
    auto got = answers(runSession(request("kivo", "initSDK", "7", "{}") + ":advance 1.99\n" +
                                      request("sys", "kivoAdfrom", "8", "{}") + ":advance 0.01\n" +
                                      request("sys", "kivoAdfrom", "9", "{}") + ":wait\n",
                                  nullptr, 60, {"--manual-clock"}));
    // 1.99 + 0.01 reaches the 2 s exactly, so the expected order is 8, 7, 9 although 7 was sent
    // first.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].value("callbackId", ""), "8");
    EXPECT_EQ(
        got[1],
        (Json{{"code", "0"},
              {"callbackId", "7"},
              {"content", "初始化SDK默认成功（初始化为异步），具体请检查Unity平台全局错误是否会对应的值"}}));
    EXPECT_EQ(got[2].value("callbackId", ""), "9");
}

TEST(SystemMessages, AppQuitEndsPaliskWithoutAnAnswer) {
    int exitCode = -1;
    // Nothing after the quit is handled; without the quit the later request would be answered.
    auto lines =
        runSession(request("sys", "appQuit", "5", "{}") + request("sys", "kivoAdfrom", "6", "{}") + ":wait\n",
                   &exitCode, 20);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(answers(lines).empty());
}

}  // namespace
