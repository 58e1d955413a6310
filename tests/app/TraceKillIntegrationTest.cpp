// Game reports lost while offline survive a killed palisk: palisk with no reachable backend takes a
// burst of reports, is killed with SIGKILL at a chosen point, and is launched again on the same home
// with kivo-sandbox up. So do reports kept a week, reports of a journal palisk could not read or
// found a link at, and reports whose first send a kill cut short.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"
#include "tests/app/PaliskSession.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/Polling.h"
#include "tests/support/SandboxBackend.h"

using kivo::Json;
using kivo::test::LiveChild;
using kivo::test::SandboxBackend;

namespace {

constexpr int kBurst = 12;
constexpr const char* kStepPath = "/api/game_trace/step_report";
// A file size limit that the user defaults and the keychain item of a launch fit in, and no
// journal record of a report padded with kPad.
constexpr rlim_t kFullDiskBytes = 800;
const std::string kPad(1000, 'p');

// The answer line of a call, and its code ("" for any other line).
std::string answerCode(const std::string& line, int callbackId) {
    auto answer = kivo::test::answerIn(line, std::to_string(callbackId));
    return answer ? answer->value("code", "?") : "";
}

class TraceKill : public testing::Test {
protected:
    void SetUp() override {
        const std::string config = writeConfig("http://127.0.0.1:1");
        sandbox = std::make_unique<SandboxBackend>(config);
    }

    static std::string writeConfig(const std::string& baseUrl) {
        return kivo::test::writeBundleFile("KivoSDKConfig.plist",
                                           *kivo::writeXmlPropertyList(SandboxBackend::testConfig(baseUrl)));
    }

    static std::unique_ptr<LiveChild> launch(const std::vector<std::string>& environment = {}) {
        return launchWithFileSizeLimit(RLIM_INFINITY, environment);
    }

    // palisk whose files cannot grow past limit bytes, as on a full disk: writes past it fail
    // (EFBIG, SIGXFSZ ignored) until the test lifts the limit with prlimit.
    static std::unique_ptr<LiveChild> launchWithFileSizeLimit(
        rlim_t limit, const std::vector<std::string>& environment = {}) {
        const std::vector<std::string> argv{KIVO_PALISK_BINARY,
                                            "--bundle",
                                            kivo::test::testBundle(),
                                            "--home",
                                            kivo::test::homeDir() + "/palisk",
                                            "--manual-clock"};
        // Only the child is to be held to the limit: it is lowered just for the spawn.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        if (limit != RLIM_INFINITY) {
            signal(SIGXFSZ, SIG_IGN);  // inherited by the child
            const rlimit low{limit, saved.rlim_max};
            setrlimit(RLIMIT_FSIZE, &low);
        }
        auto child = std::make_unique<LiveChild>(argv, environment);
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_TRUE(child->started());
        return child;
    }

    // Waits for the answer to a request that answers at once, so every line sent before it has
    // been handled on the main thread.
    static void sync(LiveChild& child, int callbackId) {
        child.send(kivo::test::requestLine("nosuch", "x", callbackId, Json::object()));
        ASSERT_TRUE(child.waitForLine([&](const std::string& l) {
            return answerCode(l, callbackId) == "10003";
        })) << child.stderrText();
    }

    // Offline: the burst of gameStep reports; the ids of those answered 30001 once `answered` of
    // them have been, and then whatever `after` does before the kill.
    std::set<std::string> offlineBurstThenKill(int answered, const std::function<void(LiveChild&)>& after,
                                               const std::string& prefix = "r",
                                               const std::vector<std::string>& environment = {},
                                               const std::string& prelude = "") {
        writeConfig("http://127.0.0.1:1");
        auto child = launch(environment);
        child->send(prelude);
        for (int i = 0; i < kBurst; ++i) {
            child->send(kivo::test::requestLine("trace", "gameStep", 100 + i,
                                                Json{{"report", prefix + std::to_string(i)}}));
        }
        std::set<std::string> lost;
        for (int seen = 0; seen < answered;) {
            bool got = child->waitForLine([&](const std::string& line) {
                for (int i = 0; i < kBurst; ++i) {
                    if (answerCode(line, 100 + i) == "30001") {
                        lost.insert(prefix + std::to_string(i));
                        return true;
                    }
                }
                return false;
            });
            if (!got) {
                ADD_FAILURE() << "not answered 30001: " << child->stderrText();
                break;
            }
            ++seen;
        }
        if (after) after(*child);
        EXPECT_EQ(child->killWith(SIGKILL), -1);
        stderrOfLastLaunch = child->stderrText();
        return lost;
    }

    // Online again on the same home: beats until every lost report has arrived (bounded), then a
    // few more, and returns how often each report reached the sandbox.
    std::map<std::string, int> relaunchOnline(const std::set<std::string>& lost) {
        writeConfig(sandbox->baseUrl());
        auto child = launch();
        return beatUntilArrived(*child, lost);
    }

    // How often each report reached the trace service itself (a scripted answer stands for a
    // failing server in front of it).
    std::map<std::string, int> received() const {
        std::map<std::string, int> counts;
        for (const Json& r : sandbox->requests(kStepPath)) {
            if (!r.value("scripted", false)) ++counts[r["fields"].value("report", "")];
        }
        return counts;
    }

    std::map<std::string, int> beatUntilArrived(LiveChild& child, const std::set<std::string>& lost) {
        auto allThere = [&] {
            auto counts = received();
            for (const std::string& id : lost) {
                if (!counts.count(id)) return false;
            }
            return true;
        };
        int beats = 0;
        for (; beats < 40 && !allThere(); ++beats) {
            child.send(":advance 5\n");
            sync(child, 900 + beats);
            // The probe and the re-sends travel over loopback in real time.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_LE(beats, 12) << "within a few heartbeats once the trace service is found";
        for (int i = 0; i < 3; ++i) {
            child.send(":advance 5\n");
            sync(child, 950 + i);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(child.finish(), 0) << child.stderrText();
        return received();
    }

    void expectEachOnce(const std::set<std::string>& lost, const std::map<std::string, int>& received) {
        ASSERT_FALSE(lost.empty());
        for (const std::string& id : lost) {
            SCOPED_TRACE(id);
            auto it = received.find(id);
            EXPECT_TRUE(it != received.end() && it->second == 1)
                << "arrived " << (it == received.end() ? 0 : it->second) << " times";
        }
        for (const auto& [id, times] : received) EXPECT_EQ(times, 1) << id;
    }

    static std::string folder() { return kivo::test::homeDir() + "/palisk/Documents/Kivo_FailTrace"; }
    static std::string journal() { return folder() + "/KivoSDKTrace.journal"; }

    std::unique_ptr<SandboxBackend> sandbox;
    std::string stderrOfLastLaunch;
};

TEST_F(TraceKill, KilledRightAfterTheFirstAnswersLosesNoneOfThem) {
    // Killed while the rest of the burst is still on its way: no timer has run.
    auto lost = offlineBurstThenKill(5, nullptr);
    expectEachOnce(lost, relaunchOnline(lost));
}

TEST_F(TraceKill, KilledAfterTheFlushTimerLosesNone) {
    auto lost = offlineBurstThenKill(kBurst, [](LiveChild& child) {
        child.send(":advance 1\n");
        sync(child, 800);
    });
    EXPECT_EQ(lost.size(), static_cast<size_t>(kBurst));
    expectEachOnce(lost, relaunchOnline(lost));
}

TEST_F(TraceKill, KilledWhileGoingToTheBackgroundLosesNone) {
    auto lost = offlineBurstThenKill(kBurst, [](LiveChild& child) {
        child.send(":app resign\n:app background\n");
        sync(child, 801);
    });
    expectEachOnce(lost, relaunchOnline(lost));
}

TEST_F(TraceKill, KilledTwiceOfflineThenOnlineSendsEachOnce) {
    // The second launch loads what the first left, adds its own, and is killed after a heartbeat.
    auto lost = offlineBurstThenKill(kBurst, nullptr, "a");
    auto second = offlineBurstThenKill(
        3,
        [](LiveChild& child) {
            child.send(":advance 5\n");
            sync(child, 802);
        },
        "b");
    lost.insert(second.begin(), second.end());
    expectEachOnce(lost, relaunchOnline(lost));
}

TEST_F(TraceKill, ReportsAFailingServerAnsweredAreKeptAndArriveOnce) {
    // A gateway in front of the trace service fails the first sends and the first re-sends.
    writeConfig(sandbox->baseUrl());
    sandbox->script({kStepPath, 502, R"({"code":502,"msg":"Bad Gateway"})", 0, 2 * kBurst});
    auto child = launch();
    for (int i = 0; i < kBurst; ++i) {
        child->send(
            kivo::test::requestLine("trace", "gameStep", 100 + i, Json{{"report", "g" + std::to_string(i)}}));
    }
    // The answers come in any order; each is the transport failure's.
    std::set<std::string> lost;
    while (lost.size() < static_cast<size_t>(kBurst)) {
        std::string code;
        ASSERT_TRUE(child->waitForLine([&](const std::string& line) {
            for (int i = 0; i < kBurst; ++i) {
                code = answerCode(line, 100 + i);
                if (code.empty()) continue;
                lost.insert("g" + std::to_string(i));
                return true;
            }
            return false;
        })) << child->stderrText();
        EXPECT_EQ(code, "30001");
    }
    expectEachOnce(lost, beatUntilArrived(*child, lost));
}

TEST_F(TraceKill, ReportsLostOnAFullDiskArriveOnceThereIsSpace) {
    struct Case {
        const char* name;
        bool quit;  // a normal quit once there is space again; otherwise killed after the flush timer
    };
    for (const Case& c : {Case{"quit", true}, Case{"killed", false}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(kivo::test::homeDir() + "/palisk");
        sandbox->requests("", true);
        writeConfig("http://127.0.0.1:1");
        // Room for the small files of a launch, none for a report.
        auto child = launchWithFileSizeLimit(kFullDiskBytes);
        std::set<std::string> lost;
        for (int i = 0; i < kBurst; ++i) {
            const std::string id = std::string(c.name) + std::to_string(i);
            child->send(
                kivo::test::requestLine("trace", "gameStep", 100 + i, Json{{"report", id}, {"pad", kPad}}));
            ASSERT_TRUE(child->waitForLine([&](const std::string& line) {
                return answerCode(line, 100 + i) == "30001";
            })) << child->stderrText();
            lost.insert(id);
        }
        sync(*child, 700);
        EXPECT_NE(child->stderrText().find("KivoSDKTrace.journal"), std::string::npos) << child->stderrText();

        const rlimit space{RLIM_INFINITY, RLIM_INFINITY};
        ASSERT_EQ(prlimit(child->pid(), RLIMIT_FSIZE, &space, nullptr), 0) << std::strerror(errno);
        if (c.quit) {
            EXPECT_EQ(child->finish(), 0) << child->stderrText();
        } else {
            child->send(":advance 1\n");
            sync(*child, 701);
            EXPECT_EQ(child->killWith(SIGKILL), -1);
        }
        expectEachOnce(lost, relaunchOnline(lost));
    }
}

TEST_F(TraceKill, TheDeviceIdAFullDiskKeptFromTheKeychainIsTheSameAfterARelaunch) {
    const std::string home = kivo::test::homeDir() + "/palisk";
    writeConfig(sandbox->baseUrl());
    auto report = [&](LiveChild& child, const std::string& id) {
        child.send(kivo::test::requestLine("trace", "gameStep", 300, Json{{"report", id}}));
        ASSERT_TRUE(child.waitForLine([](const std::string& line) { return !answerCode(line, 300).empty(); }))
            << child.stderrText();
    };
    {
        // No file of the home can be written: the device id and the user defaults wait in memory.
        auto child = launchWithFileSizeLimit(100);
        report(*child, "first");
        const rlimit space{RLIM_INFINITY, RLIM_INFINITY};
        ASSERT_EQ(prlimit(child->pid(), RLIMIT_FSIZE, &space, nullptr), 0) << std::strerror(errno);
        EXPECT_EQ(child->finish(), 0) << child->stderrText();
    }
    auto defaults = kivo::readPropertyListFile(home + "/Library/Preferences/com.palisk.demo.plist");
    ASSERT_TRUE(defaults && defaults->is_object()) << "written at the end";
    EXPECT_TRUE(defaults->contains("argc"));
    {
        auto child = launch();
        report(*child, "second");
        EXPECT_EQ(child->finish(), 0) << child->stderrText();
    }
    std::map<std::string, std::string> udid;
    for (const Json& r : sandbox->requests(kStepPath))
        udid[r["fields"].value("report", "")] = r["fields"].value("udid", "");
    ASSERT_EQ(udid.size(), 2u);
    EXPECT_FALSE(udid["first"].empty());
    EXPECT_EQ(udid["first"], udid["second"]);
}

TEST_F(TraceKill, OneDamagedJournalRecordLosesOnlyItsOwnReport) {
    auto lost = offlineBurstThenKill(kBurst, nullptr);
    ASSERT_EQ(lost.size(), static_cast<size_t>(kBurst));
    const std::string folder = kivo::test::homeDir() + "/palisk/Documents/Kivo_FailTrace";
    std::string journal = kivo::readWholeFile(folder + "/KivoSDKTrace.journal").value_or("");
    ASSERT_GT(journal.size(), 8u) << "killed before anything folded the journal";
    // One flipped byte in the key of the second record (each starts with its length, little-endian).
    auto u32 = [&journal](size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<unsigned char>(journal[at + i])) << (8 * i);
        return v;
    };
    const size_t second = 8 + u32(0);
    const std::string record = journal.substr(second, 8 + u32(second));
    std::string damaged;
    for (const std::string& id : lost) {
        if (record.find("\"" + id + "\"") != std::string::npos) damaged = id;
    }
    ASSERT_FALSE(damaged.empty());
    journal[second + 8 + 5 + 2] ^= 0x20;
    ASSERT_TRUE(kivo::writeFileAtomically(folder + "/KivoSDKTrace.journal", journal));

    // Every whole record after the damaged one is read.
    std::set<std::string> kept = lost;
    kept.erase(damaged);
    expectEachOnce(kept, relaunchOnline(kept));
    size_t aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        aside += e.path().filename().string().rfind("KivoSDKTrace.journal.damaged-", 0) == 0;
    }
    EXPECT_EQ(aside, 1u);
}

TEST_F(TraceKill, ReportsKeptAWeekOfflineArriveAtTheNextLaunch) {
    // What a launch eight days ago left in the store.
    const int64_t eightDaysAgo = static_cast<int64_t>(std::time(nullptr)) - 8 * 86400;
    Json entries = Json::object();
    std::set<std::string> kept;
    for (int i = 0; i < 6; ++i) {
        const std::string id = "w" + std::to_string(i);
        entries["24_" + std::to_string(eightDaysAgo) + "_" + std::to_string(i)] = Json{{"report", id}}.dump();
        kept.insert(id);
    }
    kivo::makeFolders(folder());
    ASSERT_TRUE(
        kivo::writeFileAtomically(folder() + "/KivoSDKTrace.plist", *kivo::writeXmlPropertyList(entries)));
    expectEachOnce(kept, relaunchOnline(kept));
}

TEST_F(TraceKill, AJournalPaliskCannotReadIsKeptAndReadAtTheNextLaunchWithTheReportsBesideIt) {
    struct Case {
        const char* name;
        bool writable;  // readable to no one but writable, as mode 0200; otherwise as mode 000
    };
    for (const Case& c : {Case{"0200", true}, Case{"000", false}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(kivo::test::homeDir() + "/palisk");
        sandbox->requests("", true);
        auto lost = offlineBurstThenKill(kBurst, nullptr, std::string("a") + c.name);
        const std::string before = kivo::readWholeFile(journal()).value_or("");
        ASSERT_FALSE(before.empty());

        // One launch that cannot read it: tests run as root, so the file layer is told to fail.
        const std::string aside = folder() + "/journal-of-before";
        std::vector<std::string> environment{"KIVO_READ_FAULT=" + journal()};
        if (!c.writable) {
            // Neither readable nor writable for root: a folder in its place.
            std::filesystem::rename(journal(), aside);
            std::filesystem::create_directory(journal());
        }
        // A second later, as a real relaunch is: its report keys are its own, which only the
        // journal it cannot read would tell it.
        auto second =
            offlineBurstThenKill(4, nullptr, std::string("b") + c.name, environment, ":advance 1\n");
        lost.insert(second.begin(), second.end());
        const std::string& console = stderrOfLastLaunch;
        EXPECT_NE(console.find("Could not read the failed-report journal " + journal()), std::string::npos)
            << console;
        EXPECT_NE(console.find("kept in " + folder() + "/KivoSDKTrace.1.journal"), std::string::npos)
            << console;
        EXPECT_EQ(console.find("kept in memory"), std::string::npos) << console;
        if (!c.writable) {
            std::filesystem::remove(journal());
            std::filesystem::rename(aside, journal());
        }
        EXPECT_EQ(kivo::readWholeFile(journal()).value_or(""), before) << "never cut nor written";
        expectEachOnce(lost, relaunchOnline(lost));
    }
}

TEST_F(TraceKill, ALinkAtTheJournalIsLeftAloneAndItsLaunchesLoseNoReport) {
    const std::string target = kivo::test::homeDir() + "/someone-elses-file";
    ASSERT_TRUE(kivo::writeFileAtomically(target, "precious"));
    kivo::makeFolders(folder());
    std::filesystem::create_symlink(target, journal());
    auto lost = offlineBurstThenKill(kBurst, nullptr);
    EXPECT_NE(stderrOfLastLaunch.find(journal() + " is a symbolic link"), std::string::npos)
        << stderrOfLastLaunch;
    EXPECT_EQ(kivo::readWholeFile(target).value_or(""), "precious");
    expectEachOnce(lost, relaunchOnline(lost));
    EXPECT_TRUE(std::filesystem::is_symlink(journal()));
    EXPECT_EQ(kivo::readWholeFile(target).value_or(""), "precious");
}

TEST_F(TraceKill, KilledWhileFirstSendsWaitOnASlowServerTheReportsArriveAtTheNextLaunch) {
    constexpr int kHeld = 4;
    writeConfig(sandbox->baseUrl());
    // The server takes the first sends and answers none of them before the kill.
    sandbox->script({kStepPath, 200, R"({"code":1,"msg":"success","result":{}})", 0, kHeld, false, true});
    std::set<std::string> inFlight;
    {
        auto child = launch();
        for (int i = 0; i < kHeld; ++i) {
            const std::string id = "h" + std::to_string(i);
            child->send(kivo::test::requestLine("trace", "gameStep", 100 + i, Json{{"report", id}}));
            inFlight.insert(id);
        }
        auto held = [&] { return sandbox->get("/__sandbox/held").json().value("held", 0); };
        ASSERT_TRUE(kivo::test::eventually([&] { return held() == kHeld; })) << child->stderrText();
        EXPECT_EQ(child->killWith(SIGKILL), -1);
        for (const std::string& line : child->stdoutLines()) {
            for (int i = 0; i < kHeld; ++i)
                EXPECT_EQ(answerCode(line, 100 + i), "") << "answered before the kill";
        }
    }
    // The answers go to a palisk that is no more.
    EXPECT_EQ(sandbox->release(kHeld), kHeld);
    expectEachOnce(inFlight, relaunchOnline(inFlight));
}

}  // namespace
