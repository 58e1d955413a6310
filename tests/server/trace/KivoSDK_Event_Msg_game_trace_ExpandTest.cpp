// The failed-report queue and its file, driven by the application heartbeat on the manual clock;
// a second queue and store on the same file stand for a later launch.
#include "server/trace/KivoSDK_Event_Msg_game_trace_Expand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "core/heartbeat/KivoSDK_AppHeartbeat.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_File.h"
#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"
#include "server/trace/KivoSDK_Event_Msg_game_trace_file_Expand.h"
#include "server/trace/KivoSDK_Event_Msgs.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/server/trace/FakeTraceTransport.h"
#include "tests/support/Recorders.h"

using kivo::Json;
using kivo::test::FakeTraceTransport;
using Model = KivoSDK_Event_Fail_Trace_Model;
using Queue = KivoSDK_Event_Msg_game_trace_Expand;
using Store = KivoSDK_Event_Msg_game_trace_file_Expand;

namespace {

constexpr int64_t kStart = 1767225600;  // the manual clock's start
constexpr int32_t kHeartbeat = Queue::kHeartbeatApi;

// One launch of the app: its store and queue, started as the step reporter starts them.
struct Launch {
    Store store;
    Queue queue{store};
    Launch() { queue.initData(); }
};

std::string filePath() {
    return KivoSDK_Tool_File::getDocumentsPath() + "/Kivo_FailTrace/KivoSDKTrace.plist";
}

Json fileEntries() {
    return kivo::readPropertyListFile(filePath()).value_or(Json("unreadable"));
}

void writeFile(const Json& entries) {
    kivo::makeFolders(std::filesystem::path(filePath()).parent_path().string());
    ASSERT_TRUE(kivo::writeFileAtomically(filePath(), *kivo::writeXmlPropertyList(entries)));
}

std::string stamp(int64_t secondsAgo) {
    return kivo::decimal(kStart - secondsAgo);
}

class FailTraceQueue : public testing::Test {
protected:
    void SetUp() override {
        kivo::test::installBackendIdentity();
        service.answerAll(1);
    }
    void TearDown() override {
        settle();
        launch.reset();
    }

    void start() { launch = std::make_unique<Launch>(); }
    // A later launch on the same file.
    void relaunch() {
        settle();
        launch.reset();
        launch = std::make_unique<Launch>();
    }
    Queue& queue() { return launch->queue; }
    Store& store() { return launch->store; }

    static void settle() {
        FakeTraceTransport::settle();
        kivo::WorkQueue::global().waitUntilIdle();
    }
    // The next heartbeat, the write the last one scheduled, and every answer they lead to.
    void nextBeat() {
        if (beating) {
            kivo::test::clock().advance(KivoSDK_AppHeartbeat::kInterval);
        } else {
            // Beats at once, then every 5 seconds of the manual clock.
            beating = true;
            KivoSDK_AppHeartbeat::shareInstance().startTimer();
        }
        settle();
    }

    void addReports(int count, int32_t api = 24) {
        for (int i = 0; i < count; ++i) queue().addFailTraceToQueue(api, Json{{"n", kivo::decimal(i)}});
    }

    FakeTraceTransport service;
    std::unique_ptr<Launch> launch;
    bool beating = false;
};

TEST_F(FailTraceQueue, AnEmptyQueueSendsNoHeartbeat) {
    start();
    nextBeat();
    nextBeat();
    EXPECT_TRUE(service.calls().empty());
}

TEST_F(FailTraceQueue, ABacklogGoesOutAtMost51PerHeartbeatAsItWasBuilt) {
    start();
    addReports(120);
    EXPECT_EQ(queue().queueCount(), 120u);
    std::set<std::string> sent;
    for (size_t remaining : {69u, 18u, 0u}) {
        service.clear();
        nextBeat();
        for (const auto& call : service.callsTo(24)) sent.insert(call.params.value("n", "?"));
        SCOPED_TRACE(remaining);
        EXPECT_EQ(queue().queueCount(), remaining);
        auto calls = service.calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].api, kHeartbeat);
        EXPECT_EQ(calls[0].params, Json::object());
        EXPECT_EQ(service.callsTo(24).size(), remaining == 0 ? 18u : 51u);
    }
    // Each report went once, with its own parameters as first built.
    EXPECT_EQ(sent.size(), 120u);
    service.clear();
    nextBeat();
    EXPECT_TRUE(service.calls().empty()) << "the queue is empty again";
}

TEST_F(FailTraceQueue, OnlyAHeartbeatAnsweredWithCode1LetsReportsGo) {
    start();
    addReports(3);
    for (std::optional<int> heartbeat : {std::optional<int>(200), std::optional<int>()}) {
        SCOPED_TRACE(heartbeat ? "code 200" : "lost");
        service.clear();
        service.answerWith([heartbeat](int32_t api, const Json&) {
            return api == kHeartbeat ? heartbeat : std::optional<int>(1);
        });
        nextBeat();
        EXPECT_EQ(service.calls().size(), 1u);
        EXPECT_EQ(queue().queueCount(), 3u);
    }
    // Any reply to the report itself delivers it, an error code included.
    service.answerWith([](int32_t api, const Json&) { return api == kHeartbeat ? 1 : 500; });
    nextBeat();
    EXPECT_EQ(service.callsTo(24).size(), 3u);
    EXPECT_EQ(queue().queueCount(), 0u);
    EXPECT_TRUE(store().pendingAdditions().empty());
}

TEST_F(FailTraceQueue, AReportLostFiveTimesWaitsInTheFileForTheNextLaunch) {
    start();
    service.answerWith(
        [](int32_t api, const Json&) { return api == kHeartbeat ? std::optional<int>(1) : std::nullopt; });
    queue().addFailTraceToQueue(25, Json{{"err", "boom"}, {"game_id", "3001"}});
    const std::string key = "25_" + stamp(0) + "_0";
    ASSERT_EQ(queue().queueSnapshot().count(key), 1u);

    // Four re-sends; the last failure hands it to the store.
    for (int tries = 1; tries <= 4; ++tries) {
        nextBeat();
        EXPECT_EQ(service.callsTo(25).size(), static_cast<size_t>(tries));
    }
    EXPECT_EQ(queue().queueCount(), 0u);
    const std::string params = KivoSDK_Tool::getJsonStrWithDic(Json{{"err", "boom"}, {"game_id", "3001"}});
    EXPECT_EQ(store().pendingAdditions(), (Json{{key, params}}));
    nextBeat();  // the write
    EXPECT_EQ(fileEntries(), (Json{{key, params}}));
    EXPECT_TRUE(store().pendingAdditions().empty());
    nextBeat();
    EXPECT_EQ(service.callsTo(25).size(), 4u) << "not sent again in this launch";

    // The next launch queues it again under its first key, and a delivery deletes it from the file.
    kivo::test::EventBusRecorder events;
    service.clear();
    service.answerAll(1);
    relaunch();
    ASSERT_EQ(events.withCode(10236).size(), 1u);
    EXPECT_EQ(events.withCode(10236)[0].text, "1");
    EXPECT_TRUE(events.withCode(10235).empty());
    auto queued = queue().queueSnapshot();
    ASSERT_EQ(queued.count(key), 1u);
    EXPECT_EQ(queued[key].traceType, 25);
    EXPECT_EQ(queued[key].tryValve, 0);
    EXPECT_EQ(queued[key].timestamp, stamp(0));
    nextBeat();
    ASSERT_EQ(service.callsTo(25).size(), 1u);
    EXPECT_EQ(service.callsTo(25)[0].params, (Json{{"err", "boom"}, {"game_id", "3001"}}));
    EXPECT_EQ(store().pendingRemovals(), (std::vector<std::string>{key}));
    nextBeat();
    EXPECT_EQ(fileEntries(), Json::object());
    EXPECT_TRUE(store().pendingRemovals().empty());
}

TEST_F(FailTraceQueue, AFileEntryExpiresOnlyOnceItFailsAgainWhenOldEnough) {
    const std::string old = "23_" + stamp(Store::kExpiryAge) + "_0";
    const std::string young = "23_" + stamp(Store::kExpiryAge - 3600) + "_1";
    writeFile(Json{{old, "{}"}, {young, "{}"}});
    service.answerWith(
        [](int32_t api, const Json&) { return api == kHeartbeat ? std::optional<int>(1) : std::nullopt; });
    start();
    EXPECT_EQ(store().o_writeFileValve(), Store::kExpiryAge);
    EXPECT_EQ(queue().queueCount(), 2u);
    for (int i = 0; i < 4; ++i) nextBeat();
    EXPECT_EQ(queue().queueCount(), 0u);
    EXPECT_EQ(store().pendingRemovals(), (std::vector<std::string>{old}));
    EXPECT_TRUE(store().pendingAdditions().empty()) << "a file entry is never added again";
    nextBeat();
    EXPECT_EQ(fileEntries(), (Json{{young, "{}"}}));
}

TEST_F(FailTraceQueue, AFileOfMoreThan5000EntriesExpiresAfterThreeDays) {
    struct Case {
        size_t entries;
        int32_t expiry;
        std::vector<std::string> events;  // codes and texts, in order
    };
    const Case cases[] = {
        {5000, Store::kExpiryAge, {"10236 5000"}},
        {5001,
         Store::kShortExpiryAge,
         {"10235 文件中失败条数目前已超过5000条。启动删除前3天流程", "10236 5001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        const std::string threeDays = "26_" + stamp(Store::kShortExpiryAge) + "_0";
        const std::string younger = "26_" + stamp(Store::kShortExpiryAge - 1) + "_1";
        Json entries = {{threeDays, "{}"}, {younger, "{}"}};
        for (size_t i = 2; i < c.entries; ++i) entries["26_" + stamp(60) + "_" + kivo::decimal(i)] = "{}";
        writeFile(entries);
        kivo::test::EventBusRecorder events;
        Launch l;
        std::vector<std::string> seen;
        for (const auto& e : events.events()) seen.push_back(e.code + " " + e.text);
        EXPECT_EQ(seen, c.events);
        EXPECT_EQ(l.store.o_writeFileValve(), c.expiry);
        EXPECT_EQ(l.queue.queueCount(), c.entries) << "the queue's limit does not hold back the file";

        Model model;
        model.traceType = 26;
        model.timestamp = stamp(Store::kShortExpiryAge);
        l.store.addFailTrace(model, threeDays);
        model.timestamp = stamp(Store::kShortExpiryAge - 1);
        l.store.addFailTrace(model, younger);
        EXPECT_EQ(l.store.pendingRemovals(),
                  c.entries > 5000 ? std::vector<std::string>{threeDays} : std::vector<std::string>{});
    }
}

TEST_F(FailTraceQueue, AMalformedFileKeyIsLoggedSkippedAndKept) {
    kivo::test::ConsoleCapture console;
    writeFile(Json{{"abc", "{}"}, {"1_2", "{}"}, {"23_" + stamp(10) + "_4", "not json"}});
    start();
    EXPECT_TRUE(console.contains("格式出错，请检查key:abc"));
    EXPECT_TRUE(console.contains("格式出错，请检查key:1_2"));
    ASSERT_EQ(queue().queueCount(), 1u);
    nextBeat();
    // Parameters that no longer parse go as empty ones.
    ASSERT_EQ(service.callsTo(23).size(), 1u);
    EXPECT_EQ(service.callsTo(23)[0].params, Json::object());
    nextBeat();
    EXPECT_EQ(fileEntries(), (Json{{"abc", "{}"}, {"1_2", "{}"}}));
}

TEST_F(FailTraceQueue, ModelsFromFileKeys) {
    struct Case {
        std::string key;
        bool kept;
        int32_t traceType;
        std::string timestamp;
    };
    const Case cases[] = {
        {"24_1767225600_0", true, 24, "1767225600"},
        {"25_1_2_3", true, 25, "1"},
        {"x_5_1", true, 0, "5"},
        {"99999999999_5_1", true, 2147483647, "5"},
        {"__", true, 0, ""},
        {"abc", false, 0, ""},
        {"1_2", false, 0, ""},
    };
    Json dic = Json::object();
    for (const Case& c : cases) dic[c.key] = "{\"k\":\"" + c.key + "\"}";
    auto models = Model::parsePlistData(dic);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(models.count(c.key), c.kept ? 1u : 0u);
        if (!c.kept) continue;
        EXPECT_EQ(models[c.key].traceType, c.traceType);
        EXPECT_EQ(models[c.key].timestamp, c.timestamp);
        EXPECT_EQ(models[c.key].paramValue, dic[c.key]);
        EXPECT_EQ(models[c.key].tryValve, 0);
    }
    EXPECT_TRUE(Model::parsePlistData(std::nullopt).empty());
    EXPECT_TRUE(Model::parsePlistData(Json::array({"a_b_c"})).empty());
}

TEST_F(FailTraceQueue, WithReReportingOffNewLossesAreDroppedAndTheQueueStillGoes) {
    start();
    addReports(2);
    KivoSDK_Event_Msg_trace_reReportEnable::setKivoSDK_ReReportEnable(false);
    addReports(1, 23);
    EXPECT_EQ(queue().queueCount(), 2u);
    nextBeat();
    EXPECT_EQ(service.callsTo(24).size(), 2u);
    EXPECT_EQ(queue().queueCount(), 0u);

    // On again: the key counter went on only for the reports kept.
    KivoSDK_Event_Msg_trace_reReportEnable::setKivoSDK_ReReportEnable(true);
    addReports(1, 23);
    EXPECT_EQ(queue().queueSnapshot().begin()->first, "23_" + stamp(0) + "_2");
}

TEST_F(FailTraceQueue, NewLossesStopAtAbout5000) {
    start();
    addReports(5003);
    EXPECT_EQ(queue().queueCount(), 5001u);
}

TEST_F(FailTraceQueue, AFailedWriteKeepsItsChangesForTheNextHeartbeat) {
    start();
    service.answerWith(
        [](int32_t api, const Json&) { return api == kHeartbeat ? std::optional<int>(1) : std::nullopt; });
    addReports(1);
    for (int i = 0; i < 4; ++i) nextBeat();
    ASSERT_EQ(store().pendingAdditions().size(), 1u);

    // A folder where the file was: the write cannot replace it.
    std::filesystem::remove(filePath());
    std::filesystem::create_directories(filePath() + "/blocker");
    nextBeat();
    EXPECT_EQ(store().pendingAdditions().size(), 1u);
    EXPECT_FALSE(store().o_isWriteToFile());

    std::filesystem::remove_all(filePath());
    kivo::writeFileAtomically(filePath(), "");
    nextBeat();
    EXPECT_TRUE(store().pendingAdditions().empty());
    EXPECT_EQ(fileEntries().size(), 1u);
}

TEST_F(FailTraceQueue, WithoutItsFileTheQueueStillWorksInMemory) {
    // A file where the folder should be: nothing can be bound.
    kivo::makeFolders(KivoSDK_Tool_File::getDocumentsPath());
    kivo::writeFileAtomically(KivoSDK_Tool_File::getDocumentsPath() + "/Kivo_FailTrace", "");
    service.answerWith(
        [](int32_t api, const Json&) { return api == kHeartbeat ? std::optional<int>(1) : std::nullopt; });
    start();
    EXPECT_FALSE(store().o_isInit());
    addReports(1);
    for (int i = 0; i < 6; ++i) nextBeat();
    EXPECT_EQ(service.callsTo(24).size(), 4u);
    EXPECT_EQ(store().pendingAdditions().size(), 1u) << "kept in memory; nothing is ever written";
}

}  // namespace

namespace {

TEST_F(FailTraceQueue, ANewReportNeverTakesTheKeyOfAFileEntry) {
    // An earlier launch in this same second left its first report in the file.
    const std::string earlier = "24_" + stamp(0) + "_0";
    writeFile(Json{{earlier, R"({"from":"earlier"})"}});
    start();
    queue().addFailTraceToQueue(24, Json{{"from", "now"}});
    auto queued = queue().queueSnapshot();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[earlier].paramValue, R"({"from":"earlier"})");
    ASSERT_EQ(queued.count("24_" + stamp(0) + "_1"), 1u);
    EXPECT_EQ(KivoSDK_Tool::getJsonWithStr(queued["24_" + stamp(0) + "_1"].paramValue),
              (Json{{"from", "now"}}));
}

}  // namespace

namespace {

TEST_F(FailTraceQueue, PassesWhoseHeartbeatsAnswerLateSendEachReportOnce) {
    start();
    addReports(3);
    // Two heartbeats wait for the trace service; both passes saw the same three reports.
    service.answerWith([](int32_t api, const Json&) {
        return api == kHeartbeat ? std::optional<int>(FakeTraceTransport::kHold) : std::optional<int>(1);
    });
    nextBeat();
    nextBeat();
    EXPECT_EQ(service.callsTo(kHeartbeat).size(), 2u);
    service.release(1);
    settle();
    EXPECT_EQ(service.callsTo(24).size(), 3u);
    EXPECT_EQ(queue().queueCount(), 0u);
}

}  // namespace
