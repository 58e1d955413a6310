#pragma once

// Runs the built palisk with the console engine on a copy of the sample bundle (end-to-end tests).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SandboxBackend.h"
#include "tests/support/TestEnvironment.h"

namespace kivo::test {

// One engine request line: args is sent as the JSON text the engine puts there.
inline std::string requestLine(const std::string& mainOrder, const std::string& subOrder, int callbackId,
                               const Json& args) {
    return Json{{"mainOrder", mainOrder},
                {"subOrder", subOrder},
                {"callbackId", std::to_string(callbackId)},
                {"args", args.dump()}}
               .dump() +
           "\n";
}

// kivo-sandbox started on the test bundle's configuration, and the bundle's KivoSDKConfig.plist then
// pointed at it; edit may change that configuration before it is written.
inline std::unique_ptr<SandboxBackend> startSandboxForBundle(const std::function<void(Json&)>& edit = {}) {
    const std::string path = writeBundleFile(
        "KivoSDKConfig.plist", *writeXmlPropertyList(SandboxBackend::testConfig("http://127.0.0.1:1")));
    auto sandbox = std::make_unique<SandboxBackend>(path);
    Json config = SandboxBackend::testConfig(sandbox->baseUrl());
    if (edit) edit(config);
    writeBundleFile("KivoSDKConfig.plist", *writeXmlPropertyList(config));
    return sandbox;
}

// The home palisk runs on in a test.
inline std::string paliskHome() {
    return homeDir() + "/palisk";
}

// A copy of the sample bundle in the test's own folder, with the built engine linked in.
inline std::string testBundle() {
    namespace fs = std::filesystem;
    const fs::path bundle = bundleDir();
    for (const auto& entry : fs::directory_iterator(KIVO_DEMO_BUNDLE)) {
        const fs::path target = bundle / entry.path().filename();
        if (fs::exists(target)) continue;
        if (entry.path().filename() == "Frameworks" || entry.path().filename() == "palisk") {
            fs::create_symlink(entry.path(), target);
        } else {
            fs::copy(entry.path(), target, fs::copy_options::recursive);
        }
    }
    return bundle.string();
}

// The answer to callbackId when an output line of palisk is one.
inline std::optional<Json> answerIn(const std::string& line, const std::string& callbackId) {
    Json outer = Json::parse(line, nullptr, false);
    if (!outer.is_object() || outer.value("method", "") != "ReceivePlatformReceipt") return std::nullopt;
    Json answer = Json::parse(outer.value("message", ""), nullptr, false);
    if (!answer.is_object() || answer.value("callbackId", "") != callbackId) return std::nullopt;
    return answer;
}

// The answer to callbackId, once a running palisk has printed it; nothing when it did not.
inline std::optional<Json> answerTo(LiveChild& palisk, const std::string& callbackId) {
    std::optional<Json> found;
    palisk.waitForLine(
        [&](const std::string& line) { return (found = answerIn(line, callbackId)).has_value(); });
    return found;
}

struct EngineLine {
    std::string object, method;
    Json message;  // the message text parsed
};

// palisk on the test bundle and home, with session as its standard input and extraArgs after
// the bundle and home options.
inline ChildResult runPalisk(const std::string& session, const std::vector<std::string>& extraArgs = {},
                             double limitSeconds = 60, const SignalOnOutput& signalOnOutput = {}) {
    std::vector<std::string> argv{KIVO_PALISK_BINARY, "--bundle", testBundle(), "--home", paliskHome()};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    auto result = runChild(argv, session, limitSeconds, signalOnOutput);
    EXPECT_FALSE(result.timedOut) << result.stderrText;
    return result;
}

// The engine lines of a palisk run's standard output.
inline std::vector<EngineLine> engineLines(const ChildResult& result) {
    std::vector<EngineLine> lines;
    for (const auto& text : result.stdoutLines) {
        Json line = Json::parse(text, nullptr, false);
        EXPECT_TRUE(line.is_object()) << "not a JSON line on stdout: " << text;
        if (!line.is_object()) continue;
        lines.push_back({line.value("object", ""), line.value("method", ""),
                         Json::parse(line.value("message", ""), nullptr, false)});
    }
    return lines;
}

// The engine lines palisk printed for session (its standard input).
inline std::vector<EngineLine> runSession(const std::string& session, int* exitCode = nullptr,
                                          double limitSeconds = 60,
                                          const std::vector<std::string>& extraArgs = {}) {
    auto result = runPalisk(session, extraArgs, limitSeconds);
    if (exitCode) *exitCode = result.exitCode;
    return engineLines(result);
}

// The answers to the engine, by call identifier; no call may be answered twice.
inline std::map<std::string, Json> answersById(const std::vector<EngineLine>& lines) {
    std::map<std::string, Json> out;
    for (const auto& line : lines) {
        if (line.method != "ReceivePlatformReceipt") continue;
        const std::string id = line.message.value("callbackId", "");
        EXPECT_FALSE(out.count(id)) << "answered twice: " << line.message;
        out[id] = line.message;
    }
    return out;
}

// The SDK error reports.
inline std::vector<Json> sdkErrorsIn(const std::vector<EngineLine>& lines) {
    std::vector<Json> out;
    for (const auto& line : lines)
        if (line.method == "onKivoPhoneError") out.push_back(line.message);
    return out;
}

// The backend's account and user paths requested, in order.
inline std::vector<std::string> userPaths(const SandboxBackend& sandbox) {
    std::vector<std::string> paths;
    for (const Json& r : sandbox.requests()) {
        const std::string path = r.value("path", "");
        if (path.rfind("/api/user", 0) == 0) paths.push_back(path);
    }
    return paths;
}

// The form fields of the index-th request to path; null when there is none.
inline Json requestFields(const SandboxBackend& sandbox, const std::string& path, size_t index = 0) {
    Json requests = sandbox.requests(path);
    return index < requests.size() ? requests[index]["fields"] : Json();
}

// The lines without the network status pushes, which arrive whenever the machine has a network.
inline std::vector<EngineLine> withoutStatusPushes(std::vector<EngineLine> lines) {
    std::erase_if(lines, [](const EngineLine& line) {
        return line.method == "onRecKivoPhoneMsg" && line.message.is_object() &&
               line.message.value("mainOrder", "") == "net" && line.message.value("subOrder", "") == "status";
    });
    return lines;
}

}  // namespace kivo::test
