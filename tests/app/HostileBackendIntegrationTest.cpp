// palisk against a backend that means harm, or anyone on its path: a reply nested too deep, a body
// too large, and an https backend redirecting to plain http. Each backend is a loopback server of
// the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>

#include "platform/net/HttpClient.h"
#include "tests/app/PaliskSession.h"
#include "tests/support/LoopbackHttpServer.h"

using kivo::Json;
using kivo::test::LoopbackHttpServer;

namespace {

constexpr const char* kTranslation = "/api/translation/google";

// What every other path of the backend answers: the probes, the reports, the client IP.
std::string ordinaryAnswer(const LoopbackHttpServer::Request& r) {
    if (r.target.find("game_trace") != std::string::npos)
        return LoopbackHttpServer::answer(200, R"({"code":1})");
    return LoopbackHttpServer::answer(
        200, R"({"code":200,"msg":"ok","time":)" + std::to_string(std::time(nullptr)) + "}");
}

// Points the test bundle's every service at baseUrl.
void pointBundleAt(const std::string& baseUrl) {
    kivo::test::writeBundleFile("KivoSDKConfig.plist",
                                *kivo::writeXmlPropertyList(kivo::test::SandboxBackend::testConfig(baseUrl)));
}

std::string translate(int callbackId) {
    return kivo::test::requestLine("translation", "google", callbackId, {{"text", "hi"}, {"target", "en"}});
}

std::string content(const Json& answer) {
    return answer.value("content", "");
}

// A reply nested 100,000 deep, in "result" and in "msg", takes the path of a body that is not JSON:
// the request fails and palisk lives on.
TEST(HostileBackend, AReplyNestedTooDeepFailsAsABodyThatIsNotJson) {
    constexpr size_t kDepth = 100000;
    const std::string deep = std::string(kDepth, '[') + std::string(kDepth, ']');
    std::atomic<int> translations{0};
    LoopbackHttpServer backend([&](const LoopbackHttpServer::Request& r) -> std::optional<std::string> {
        if (r.target != kTranslation) return ordinaryAnswer(r);
        const char* key = translations++ == 0 ? "result" : "msg";
        return LoopbackHttpServer::answer(200, std::string(R"({"code":200,")") + key + "\":" + deep + "}");
    });
    pointBundleAt(backend.baseUrl());

    int exitCode = -1;
    auto answers = kivo::test::answersById(
        kivo::test::runSession(translate(1) + ":wait\n" + translate(2) + ":wait\n:quit\n", &exitCode));
    EXPECT_EQ(exitCode, 0);
    for (const char* id : {"1", "2"}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(answers.count(id));
        EXPECT_EQ(answers[id].value("code", ""), "30001");
        EXPECT_NE(content(answers[id])
                      .find("【Http】【服务端回执-报文格式有误】urlStr:" + backend.baseUrl() + kTranslation),
                  std::string::npos)
            << answers[id];
        EXPECT_NE(content(answers[id]).find("nested deeper than 512 levels"), std::string::npos);
    }
}

// A body past the transport's cap ends the transfer as a transport failure, named once on the
// console.
TEST(HostileBackend, ABodyOverTheCapFailsAtTheTransportWithOneConsoleLine) {
    const std::string prefix = R"({"code":200,"msg":")";
    const size_t fill = kivo::HttpRequest::defaultMaxBodyBytes + 1 - prefix.size() - 2;
    const std::string body = prefix + std::string(fill, 'a') + "\"}";
    LoopbackHttpServer backend([&](const LoopbackHttpServer::Request& r) -> std::optional<std::string> {
        return r.target == kTranslation ? LoopbackHttpServer::answer(200, body) : ordinaryAnswer(r);
    });
    pointBundleAt(backend.baseUrl());

    auto result = kivo::test::runPalisk(translate(1) + ":wait\n:quit\n");
    EXPECT_EQ(result.exitCode, 0);
    auto answers = kivo::test::answersById(kivo::test::engineLines(result));
    ASSERT_TRUE(answers.count("1"));
    EXPECT_EQ(answers["1"].value("code", ""), "30001");
    EXPECT_NE(content(answers["1"]).find("【Http】【请求失败】"), std::string::npos) << answers["1"];
    const std::string line = "HTTP: the answer of " + backend.baseUrl() + kTranslation + " is larger than " +
                             std::to_string(kivo::HttpRequest::defaultMaxBodyBytes) +
                             " bytes; transfer ended";
    size_t lines = 0;
    for (size_t at = result.stderrText.find(line); at != std::string::npos;
         at = result.stderrText.find(line, at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << result.stderrText;
}

// An https backend answering 307 to an http:// address: nothing palisk signed over TLS goes out
// in the clear, and the request fails at the transport.
TEST(HostileBackend, AnHttpsBackendCannotRedirectToPlainHttp) {
    LoopbackHttpServer clear(
        [](const LoopbackHttpServer::Request& r) -> std::optional<std::string> { return ordinaryAnswer(r); });
    const std::string caFile = kivo::test::homeDir() + "/test-ca.pem";
    LoopbackHttpServer backend(
        [&](const LoopbackHttpServer::Request& r) -> std::optional<std::string> {
            return LoopbackHttpServer::answer(307, "", {"Location: " + clear.baseUrl() + r.target});
        },
        caFile);
    pointBundleAt(backend.baseUrl());

    kivo::test::LiveChild palisk(
        {KIVO_PALISK_BINARY, "--bundle", kivo::test::testBundle(), "--home", kivo::test::paliskHome()},
        {"SSL_CERT_FILE=" + caFile});
    ASSERT_TRUE(palisk.started());
    palisk.send(translate(1));
    auto answer = kivo::test::answerTo(palisk, "1");
    palisk.send(":wait\n:quit\n");
    EXPECT_EQ(palisk.finish(), 0);
    ASSERT_TRUE(answer) << palisk.stderrText();
    EXPECT_EQ(answer->value("code", ""), "30001");
    EXPECT_NE(content(*answer).find("【Http】【请求失败】"), std::string::npos) << *answer;

    const auto overTls = backend.requests();
    EXPECT_TRUE(std::any_of(overTls.begin(), overTls.end(), [](const auto& r) {
        return r.body.find("sign=") != std::string::npos;
    })) << "the signed requests reached the https backend";
    EXPECT_TRUE(clear.requests().empty())
        << clear.requests().front().target << " " << clear.requests().front().body;
}

}  // namespace
