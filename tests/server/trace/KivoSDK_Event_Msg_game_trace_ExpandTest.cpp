// The failed-report queue and its file, driven by the application heartbeat on the manual clock;
// a second queue and store on the same file stand for a later launch.
#include "server/trace/KivoSDK_Event_Msg_game_trace_Expand.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "core/heartbeat/KivoSDK_AppHeartbeat.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_File.h"
#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"
#include "platform/uikit/UIApplication.h"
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
    // The queue keeps using the store, so the store is declared first: it is built before the
    // queue and destroyed after it.
    Store store;
    Queue queue{store};
    Launch() { queue.initData(); }
};

std::string filePath() {
    return KivoSDK_Tool_File::getDocumentsPath() + "/Kivo_FailTrace/KivoSDKTrace.plist";
}

// The store keeps its entries in two places: the property list holds them as of the last fold, and
// this journal takes the changes made since. A fold writes the list and leaves the journal empty.
std::string journalPath() {
    return KivoSDK_Tool_File::getDocumentsPath() + "/Kivo_FailTrace/KivoSDKTrace.journal";
}

// An unreadable or missing file gives a string instead of an object, so it can't be mistaken for a
// file with no entries.
Json fileEntries() {
    return kivo::readPropertyListFile(filePath()).value_or(Json("unreadable"));
}

// A missing file and an empty one both give "". A check against "" therefore says that nothing is
// held there, not that the file exists.
std::string fileBytes(const std::string& path) {
    return kivo::readWholeFile(path).value_or("");
}

// Turns the file's JSON into the map type that store().entries() returns, so the two can be
// compared. It expects text values; get throws for others.
std::map<std::string, std::string> textsOf(const Json& entries) {
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : entries.items()) out[key] = value.get<std::string>();
    return out;
}

// Puts a file in place as if an earlier launch had left it, so it must run before start(), when
// the store loads it. The assertion ends this helper only, and the calling test goes on.
void writeFile(const Json& entries) {
    kivo::makeFolders(std::filesystem::path(filePath()).parent_path().string());
    ASSERT_TRUE(kivo::writeFileAtomically(filePath(), *kivo::writeXmlPropertyList(entries)));
}

// The time part of a key, counted back from the clock's start: stamp(0) is "1767225600" and
// stamp(600) is "1767225000". It does not follow the clock when a test advances it.
std::string stamp(int64_t secondsAgo) {
    return kivo::decimal(kStart - secondsAgo);
}

// The copies of path moved aside as damaged.
std::vector<std::string> movedAside(const std::string& path) {
    const std::filesystem::path file(path);
    std::vector<std::string> aside;
    for (const auto& e : std::filesystem::directory_iterator(file.parent_path())) {
        // Matches names that begin with the file's own name plus ".damaged-", so the list and the
        // journal, which share a folder, are counted separately.
        if (e.path().filename().string().rfind(file.filename().string() + ".damaged-", 0) == 0)
            aside.push_back(e.path().string());
    }
    return aside;
}

size_t linesWith(const kivo::test::ConsoleCapture& console, const std::string& text) {
    size_t lines = 0;
    // Adds the truth of the comparison as 0 or 1, so a line that holds the text twice still counts
    // once.
    for (const auto& line : console.lines()) lines += line.find(text) != std::string::npos;
    return lines;
}

// Drives one launch at a time against the fake trace service. addReports puts lost reports into
// the queue, nextBeat lets a heartbeat go out and, if it is answered with 1, the queued reports
// after it, and settle waits until their answers have been handled. start, relaunch and a bare
// launch.reset() stand for a first start, an orderly restart and a killed app.
class FailTraceQueue : public testing::Test {
protected:
    void SetUp() override {
        kivo::test::installBackendIdentity();
        service.answerAll(1);
    }
    // Answers still waiting may lead back into the queue, so they are run before the launch is
    // destroyed.
    void TearDown() override {
        settle();
        launch.reset();
    }

    void start() { launch = std::make_unique<Launch>(); }
    // A later launch on the same file.
    void relaunch() {
        settle();
        // The old launch has to go first. Assigning straight away would build the new one while
        // the old still had the same file and journal open.
        launch.reset();
        launch = std::make_unique<Launch>();
    }
    Queue& queue() { return launch->queue; }
    Store& store() { return launch->store; }

    // The order matters: answers run on the completion queue and may put work on the global one,
    // so that is waited for second.
    static void settle() {
        FakeTraceTransport::settle();
        kivo::WorkQueue::global().waitUntilIdle();
    }
    // The next heartbeat, the write the last one scheduled, and every answer they lead to.
    void nextBeat() {
        // The first call starts the timer, which beats without moving the clock; later calls move
        // it by one interval. Four calls therefore span 15 seconds and not 20. The flag stays set
        // over a relaunch, since the timer goes on.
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
        // The numbering in n starts at 0 again with each call. The queue's own counter, not n,
        // keeps the keys apart.
        for (int i = 0; i < count; ++i) queue().addFailTraceToQueue(api, Json{{"n", kivo::decimal(i)}});
    }

    // Declared before launch and so destroyed after it, which keeps the fake service in place
    // until the queue is gone.
    FakeTraceTransport service;
    std::unique_ptr<Launch> launch;
    bool beating = false;
};

// The second beat shows that idleness holds beyond the first one. The check covers the heartbeat
// itself, not only reports.
TEST_F(FailTraceQueue, AnEmptyQueueSendsNoHeartbeat) {
    start();
    nextBeat();
    nextBeat();
    EXPECT_TRUE(service.calls().empty());
}

// With 120 reports the passes take 51, 51 and 18, which leaves 69, 18 and 0 in the queue.
TEST_F(FailTraceQueue, ABacklogGoesOutAtMost51PerHeartbeatAsItWasBuilt) {
    start();
    addReports(120);
    EXPECT_EQ(queue().queueCount(), 120u);
    // Collects the n of the reports sent in all passes. The passes send 51 + 51 + 18 = 120 in
    // total, so 120 different values mean that none went twice.
    std::set<std::string> sent;
    for (size_t remaining : {69u, 18u, 0u}) {
        service.clear();
        nextBeat();
        for (const auto& call : service.callsTo(24)) sent.insert(call.params.value("n", "?"));
        SCOPED_TRACE(remaining);
        EXPECT_EQ(queue().queueCount(), remaining);
        auto calls = service.calls();
        ASSERT_FALSE(calls.empty());
        // The heartbeat has to be the first call of a pass, because its answer decides whether
        // reports may follow.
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

// Separates three outcomes: a heartbeat not answered with 1 holds the reports back, a gateway
// error leaves them queued with a try used up, and a reply of the service removes them whatever
// its code.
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
        // The single call is the heartbeat; no report followed it.
        EXPECT_EQ(service.calls().size(), 1u);
        EXPECT_EQ(queue().queueCount(), 3u);
    }
    // A failing server or gateway in front of the service has not taken them: sent again later.
    service.clear();
    service.answerWith(
        [](int32_t api, const Json&) { return api == kHeartbeat ? 1 : FakeTraceTransport::kBadGateway; });
    nextBeat();
    EXPECT_EQ(service.callsTo(24).size(), 3u);
    EXPECT_EQ(queue().queueCount(), 3u);
    // One try and not three: the two passes stopped at their heartbeat did not count against the
    // reports.
    for (const auto& [key, model] : queue().queueSnapshot()) EXPECT_EQ(model.tryValve, 1) << key;
    EXPECT_EQ(store().count(), 3u);

    // Any reply of the service itself delivers them, an error code included.
    service.clear();
    // The fake puts this 500 into the body under HTTP status 200, whereas kBadGateway sets the
    // HTTP status itself to 502. That is what makes this one a delivery.
    service.answerWith([](int32_t api, const Json&) { return api == kHeartbeat ? 1 : 500; });
    nextBeat();
    EXPECT_EQ(service.callsTo(24).size(), 3u);
    EXPECT_EQ(queue().queueCount(), 0u);
    EXPECT_EQ(store().count(), 0u);
}

// The five losses are the original one that brings the report here and four failed re-sends. After
// the last it leaves the queue but stays in the store, which the next launch loads.
TEST_F(FailTraceQueue, AReportLostFiveTimesWaitsInTheStoreForTheNextLaunch) {
    start();
    service.answerWith(
        [](int32_t api, const Json&) { return api == kHeartbeat ? std::optional<int>(1) : std::nullopt; });
    queue().addFailTraceToQueue(25, Json{{"err", "boom"}, {"game_id", "3001"}});
    // A key is the api id, the second of the loss and a counter, here "25_1767225600_0".
    const std::string key = "25_" + stamp(0) + "_0";
    ASSERT_EQ(queue().queueSnapshot().count(key), 1u);
    const std::string params = KivoSDK_Tool::getJsonStrWithDic(Json{{"err", "boom"}, {"game_id", "3001"}});
    // Kept from its first loss, not only after the re-sends.
    EXPECT_EQ(store().entries(), (std::map<std::string, std::string>{{key, params}}));

    for (int tries = 1; tries <= 4; ++tries) {
        // The calls are not cleared between beats, so the count grows by one with each re-send.
        nextBeat();
        EXPECT_EQ(service.callsTo(25).size(), static_cast<size_t>(tries));
    }
    EXPECT_EQ(queue().queueCount(), 0u);
    EXPECT_EQ(store().entries(), (std::map<std::string, std::string>{{key, params}}));
    nextBeat();
    EXPECT_EQ(service.callsTo(25).size(), 4u) << "not sent again in this launch";

    // The next launch queues it again under its first key, and a delivery deletes it.
    kivo::test::EventBusRecorder events;
    service.clear();
    service.answerAll(1);
    // The load posts its events while the new launch is being built, so the recorder has to exist
    // before this line.
    relaunch();
    EXPECT_EQ(textsOf(fileEntries()), (std::map<std::string, std::string>{{key, params}}))
        << "the journal is folded in at load";
    EXPECT_EQ(fileBytes(journalPath()), "");
    ASSERT_EQ(events.withCode(10236).size(), 1u);
    EXPECT_EQ(events.withCode(10236)[0].text, "1");
    EXPECT_TRUE(events.withCode(10235).empty());
    auto queued = queue().queueSnapshot();
    ASSERT_EQ(queued.count(key), 1u);
    EXPECT_EQ(queued[key].traceType, 25);
    // Tries are not carried over, so the report gets four new ones in this launch.
    EXPECT_EQ(queued[key].tryValve, 0);
    EXPECT_EQ(queued[key].timestamp, stamp(0));
    nextBeat();
    ASSERT_EQ(service.callsTo(25).size(), 1u);
    EXPECT_EQ(service.callsTo(25)[0].params, (Json{{"err", "boom"}, {"game_id", "3001"}}));
    EXPECT_EQ(store().count(), 0u);
    // The delivery was recorded as a change; a further load must apply it and leave neither the
    // file nor the queue with the old entry.
    relaunch();
    EXPECT_EQ(fileEntries(), Json::object());
    EXPECT_EQ(queue().queueCount(), 0u);
}

// Shows that age alone removes nothing. An entry is judged when its last try fails, so the times
// are worked out for that moment. The rounds differ in the expiry that applies, picked by the
// number of entries in the file.
TEST_F(FailTraceQueue, AFileEntryExpiresOnlyOnceItFailsForGoodAtTheExpiryAge) {
    struct Case {
        size_t entries;
        int32_t expiry;
    };
    for (const Case& c : {Case{3, Store::kExpiryAge}, Case{5001, Store::kShortExpiryAge}}) {
        SCOPED_TRACE(c.entries);
        // The first heartbeat of the launch, and the fourth failed re-send 15 seconds later.
        const int64_t firstBeat =
            static_cast<int64_t>(kivo::test::clock().now()) + (beating ? KivoSDK_AppHeartbeat::kInterval : 0);
        // Re-sends happen at the first beat and then 5, 10 and 15 seconds later, so the fourth
        // comes three intervals after the first.
        const int64_t fourthResend = firstBeat + 3 * KivoSDK_AppHeartbeat::kInterval;
        // At the fourth re-send this entry is exactly as old as the expiry and the next one a
        // second younger, so the pair pins the boundary down.
        const std::string atAge = "24_" + kivo::decimal(fourthResend - c.expiry) + "_0";
        const std::string younger = "24_" + kivo::decimal(fourthResend - c.expiry + 1) + "_1";
        // A day past the longer expiry already at the first beat. It must still be sent, and as it
        // is delivered it leaves as a success and not as an expired entry.
        const std::string weekOld = "24_" + kivo::decimal(firstBeat - Store::kExpiryAge - 86400) + "_2";
        Json entries = {{atAge, "{}"}, {younger, "{}"}, {weekOld, R"({"n":"old"})"}};
        // The filler uses api 26, so callsTo(24) sees just the three entries above, even among
        // 5001.
        for (size_t i = 3; i < c.entries; ++i) entries["26_" + stamp(60) + "_" + kivo::decimal(i)] = "{}";
        writeFile(entries);

        // A week offline: everything is queued at launch and sent again, nothing dropped first.
        start();
        EXPECT_EQ(store().o_writeFileValve(), c.expiry);
        EXPECT_EQ(queue().queueCount(), c.entries);
        EXPECT_EQ(fileEntries().size(), c.entries);
        service.clear();
        // The heartbeat and the week-old entry are answered with 1; the others are lost each time.
        service.answerWith([weekOld](int32_t api, const Json& params) {
            if (api == kHeartbeat || params.value("n", "") == "old") return std::optional<int>(1);
            return std::optional<int>();
        });
        nextBeat();
        ASSERT_EQ(service.callsTo(24).size(), 3u);
        EXPECT_FALSE(store().contains(weekOld)) << "delivered";

        // Lost four times more: the one of the expiry age goes, the younger one stays.
        for (int i = 0; i < 3; ++i) nextBeat();
        // Guards the arithmetic above: the two ages are right only if the clock stands exactly at
        // the fourth re-send.
        EXPECT_EQ(kivo::test::clock().now(), static_cast<double>(fourthResend));
        EXPECT_FALSE(queue().queueContains(atAge));
        // Both have used up their tries and left the queue. Only the store tells them apart.
        EXPECT_FALSE(queue().queueContains(younger));
        EXPECT_FALSE(store().contains(atAge)) << "age == expiry expires";
        EXPECT_TRUE(store().contains(younger));
        relaunch();
        EXPECT_TRUE(queue().queueContains(younger));
        EXPECT_FALSE(queue().queueContains(atAge));
        settle();
        launch.reset();
    }
}

// The switch needs more than 5000 entries, so 5000 still gets the long expiry and 5001 the short
// one along with an extra event ahead of the usual count.
TEST_F(FailTraceQueue, AFileOfMoreThan5000EntriesTakesTheThreeDayExpiry) {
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
        // Already as old as the short expiry, yet it has to survive the load, because loading
        // chooses the expiry without applying it.
        const std::string threeDays = "26_" + stamp(Store::kShortExpiryAge) + "_0";
        Json entries = {{threeDays, "{}"}};
        for (size_t i = 1; i < c.entries; ++i) entries["26_" + stamp(60) + "_" + kivo::decimal(i)] = "{}";
        writeFile(entries);
        kivo::test::EventBusRecorder events;
        // Built after the recorder, since its constructor loads the file and posts the events
        // compared below.
        Launch l;
        std::vector<std::string> seen;
        for (const auto& e : events.events()) seen.push_back(e.code + " " + e.text);
        EXPECT_EQ(seen, c.events);
        EXPECT_EQ(l.store.o_writeFileValve(), c.expiry);
        EXPECT_EQ(l.queue.queueCount(), c.entries);
        EXPECT_TRUE(l.store.contains(threeDays));
        EXPECT_EQ(fileEntries().size(), l.store.count());
    }
}

// A usable key has at least three parts, so "abc" and "1_2" can't be queued. They must stay in the
// file all the same, while the third entry has a good key with broken parameters and is sent.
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
    // Folds the delivery into the file, after which the two unusable entries are what remains.
    EXPECT_TRUE(store().writeFailTraceToFile());
    EXPECT_EQ(fileEntries(), (Json{{"abc", "{}"}, {"1_2", "{}"}}));
}

// The first part of the key gives the type, the second the time, and further parts don't matter:
// "25_1_2_3" gives 25 and "1". A type that is no number reads as 0, and 99999999999 is held at
// 2147483647. "__" has three empty parts and is therefore kept.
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
    // Each value contains its own key, so parameters attached to the wrong model would show.
    for (const Case& c : cases) dic[c.key] = "{\"k\":\"" + c.key + "\"}";
    auto models = Model::parsePlistData(dic);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(models.count(c.key), c.kept ? 1u : 0u);
        // Skips the lookups below for a key that was left out; indexing the map with it would add
        // an empty model.
        if (!c.kept) continue;
        EXPECT_EQ(models[c.key].traceType, c.traceType);
        EXPECT_EQ(models[c.key].timestamp, c.timestamp);
        EXPECT_EQ(models[c.key].paramValue, dic[c.key]);
        EXPECT_EQ(models[c.key].tryValve, 0);
    }
    // No data at all and data that is no object both give no models, even if the array holds a
    // well-formed key.
    EXPECT_TRUE(Model::parsePlistData(std::nullopt).empty());
    EXPECT_TRUE(Model::parsePlistData(Json::array({"a_b_c"})).empty());
}

// The switch acts when a report is added, not when the queue is sent: the third report is dropped,
// while the two queued before still go out.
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
    // The first two reports took the counters 0 and 1. Had the dropped one used up 2, this key
    // would end in _3.
    EXPECT_EQ(queue().queueSnapshot().begin()->first, "23_" + stamp(0) + "_2");
}

// Starts at 6000 entries, fills the store to its limit and goes three over. The three oldest must
// leave both store and queue, so that the newest losses are the ones kept.
TEST_F(FailTraceQueue, AFullStoreDropsItsOldestWithOneLinePerPass) {
    // A launch that starts above 5000 still keeps what it loses now.
    Json entries = Json::object();
    for (int i = 0; i < 6000; ++i) entries["24_" + stamp(600) + "_" + kivo::decimal(i)] = "{}";
    writeFile(entries);
    start();
    kivo::test::ConsoleCapture console;
    const size_t room = Store::kMaxEntries - 6000;
    // Three more than fit, counted from 0, so the last new key ends in room + 2.
    addReports(static_cast<int>(room) + 3);
    EXPECT_EQ(store().count(), Store::kMaxEntries);
    EXPECT_EQ(queue().queueCount(), Store::kMaxEntries);
    for (int i = 0; i < 3; ++i) {
        const std::string oldest = "24_" + stamp(600) + "_" + kivo::decimal(i);
        EXPECT_FALSE(store().contains(oldest)) << oldest;
        EXPECT_EQ(queue().queueSnapshot().count(oldest), 0u) << oldest;
    }
    EXPECT_TRUE(store().contains("24_" + stamp(0) + "_" + kivo::decimal(static_cast<int64_t>(room) + 2)));

    // Moving past the sync delay closes the first batch. Its three drops are reported together,
    // and the two reports added next make a second line.
    kivo::test::clock().advance(Store::kSyncDelay);
    settle();
    addReports(2);
    kivo::test::clock().advance(Store::kSyncDelay);
    settle();
    std::vector<std::string> drops;
    for (const auto& line : console.lines()) {
        if (line.find("dropped the") != std::string::npos) drops.push_back(line);
    }
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_NE(drops[0].find("dropped the 3 oldest"), std::string::npos) << drops[0];
    EXPECT_NE(drops[1].find("dropped the 2 oldest"), std::string::npos) << drops[1];
}

// Entries are one second apart, aged from kMaxEntries + 5 seconds down to 1. Cutting five removes
// the ages above kMaxEntries, so the entry aged exactly kMaxEntries is the oldest one left.
TEST_F(FailTraceQueue, AStoreOfMoreThanTheCapIsCutAtLoad) {
    Json entries = Json::object();
    for (size_t i = 0; i < Store::kMaxEntries + 5; ++i) {
        // Older first: the first five go.
        entries["26_" + stamp(static_cast<int64_t>(Store::kMaxEntries + 5 - i)) + "_0"] = "{}";
    }
    writeFile(entries);
    kivo::test::ConsoleCapture console;
    start();
    EXPECT_EQ(store().count(), Store::kMaxEntries);
    EXPECT_FALSE(store().contains("26_" + stamp(static_cast<int64_t>(Store::kMaxEntries + 5)) + "_0"));
    EXPECT_TRUE(store().contains("26_" + stamp(static_cast<int64_t>(Store::kMaxEntries)) + "_0"));
    // The cut has to reach the file as well, or the next launch would load the same surplus again.
    EXPECT_EQ(fileEntries().size(), Store::kMaxEntries);
    EXPECT_TRUE(console.contains("dropped the 5 oldest"));
}

// A fold may empty the journal only once the new file is in place. If it did so earlier, a failed
// write would lose the reports in both.
TEST_F(FailTraceQueue, AFailedFoldKeepsTheJournal) {
    start();
    addReports(2);
    // A folder where the file was: the fold cannot replace it.
    std::filesystem::remove(filePath());
    // The folder is given content because an empty one might still be replaced or removed; a
    // filled one makes the write fail for certain.
    std::filesystem::create_directories(filePath() + "/blocker");
    EXPECT_FALSE(store().writeFailTraceToFile());
    EXPECT_NE(fileBytes(journalPath()), "");

    std::filesystem::remove_all(filePath());
    EXPECT_TRUE(store().writeFailTraceToFile());
    EXPECT_EQ(fileEntries().size(), 2u);
    EXPECT_EQ(fileBytes(journalPath()), "");
}

// A plain file takes the name of the store's folder, so neither the list nor the journal can be
// created. Queueing and re-sending must go on regardless.
TEST_F(FailTraceQueue, WithoutItsFileTheQueueStillWorksInMemory) {
    // A file where the folder should be: nothing can be bound.
    kivo::makeFolders(KivoSDK_Tool_File::getDocumentsPath());
    kivo::writeFileAtomically(KivoSDK_Tool_File::getDocumentsPath() + "/Kivo_FailTrace", "");
    service.answerWith(
        [](int32_t api, const Json&) { return api == kHeartbeat ? std::optional<int>(1) : std::nullopt; });
    start();
    EXPECT_FALSE(store().o_isInit());
    addReports(1);
    // Six beats, but the report goes just four times: the limit on tries holds without a file too.
    for (int i = 0; i < 6; ++i) nextBeat();
    EXPECT_EQ(service.callsTo(24).size(), 4u);
    EXPECT_EQ(store().count(), 1u) << "kept in memory; nothing is ever written";
}

}  // namespace

namespace {

// The counter starts again with each launch, so two launches within one second would both build
// "24_1767225600_0". The new report must move on to _1 instead of replacing the loaded entry.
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

// The fake holds both heartbeats back, so two passes wait while the same three reports are still
// queued. Releasing them lets both passes proceed, and the later one must not repeat what the
// earlier one has sent.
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

namespace {

// A launch that ends without any lifecycle step or timer, as a killed app does.
TEST_F(FailTraceQueue, LostReportsOutliveAKilledLaunchAndATornLastRecord) {
    start();
    addReports(3);
    // Neither settle nor the clock runs before this, so the records must already have reached the
    // journal when the reports were added.
    launch.reset();  // no fold, no flush timer
    ASSERT_EQ(fileBytes(filePath()), "") << "only the journal holds them";
    // The kill came in the middle of a fourth record.
    {
        std::FILE* f = std::fopen(journalPath().c_str(), "ab");
        std::fputs("\x40\x00\x00\x00garbage", f);
        std::fclose(f);
    }
    start();
    EXPECT_EQ(queue().queueCount(), 3u);
    EXPECT_EQ(fileEntries().size(), 3u);
    // This record is written after the recovery. If it landed behind unreadable bytes, the next
    // launch would not find it and would count 3.
    addReports(1, 26);
    relaunch();
    EXPECT_EQ(queue().queueCount(), 4u) << "what followed the torn record is read back";
}

// The 60 entries go in passes of 51 and 9. Rewriting the whole list for each pass would be costly,
// so deliveries are appended to the journal and the list waits for a lifecycle event.
TEST_F(FailTraceQueue, APassAppendsToTheJournalAndGoingToTheBackgroundFoldsIt) {
    Json entries = Json::object();
    for (int i = 0; i < 60; ++i) entries["24_" + stamp(60) + "_" + kivo::decimal(i)] = "{}";
    writeFile(entries);
    start();
    // Taken after the launch, because loading may write the file itself.
    const std::string before = fileBytes(filePath());
    nextBeat();
    EXPECT_EQ(store().count(), 9u);
    nextBeat();
    EXPECT_EQ(store().count(), 0u);
    // Lets the flush timer fire as well, so the comparison shows that it leaves the list alone
    // too.
    kivo::test::clock().advance(Store::kSyncDelay);
    settle();
    EXPECT_EQ(fileBytes(filePath()), before) << "passes do not rewrite the file";
    EXPECT_NE(fileBytes(journalPath()), "");

    kivo::NotificationCenter::defaultCenter().post(kivo::UIApplicationDidEnterBackgroundNotification);
    settle();
    EXPECT_EQ(fileEntries(), Json::object());
    EXPECT_EQ(fileBytes(journalPath()), "");

    addReports(1);
    // No settle follows, unlike after the background notification: the process may end right
    // afterwards, so the fold has to be finished when post returns.
    kivo::NotificationCenter::defaultCenter().post(kivo::UIApplicationWillTerminateNotification);
    EXPECT_EQ(fileEntries().size(), 1u) << "folded before the app ends";
}

// A cut-off list must not be taken for an empty one. The damaged bytes are kept under another
// name, and whatever entries are still whole go into a new file.
TEST_F(FailTraceQueue, ADamagedStoreIsMovedAsideAndNeverWrittenOver) {
    const std::string keep = "23_" + stamp(10) + "_0";
    const std::string whole =
        *kivo::writeXmlPropertyList(Json{{keep, "{}"}, {"23_" + stamp(10) + "_1", "{}"}});
    // The cut falls inside the second key, so the first entry is complete and can be recovered
    // while the second can't.
    const std::string torn = whole.substr(0, whole.find("_1</key>"));
    kivo::makeFolders(std::filesystem::path(filePath()).parent_path().string());
    ASSERT_TRUE(kivo::writeFileAtomically(filePath(), torn));
    kivo::test::ConsoleCapture console;
    start();
    const std::vector<std::string> aside = movedAside(filePath());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fileBytes(aside[0]), torn);
    EXPECT_EQ(linesWith(console, "damaged"), 1u);
    EXPECT_EQ(fileEntries(), (Json{{keep, "{}"}})) << "its whole entries in a sound file in its place";
    EXPECT_EQ(queue().queueSnapshot().count(keep), 1u);
    addReports(1);
    // Checks that the rebuilt file and the journal work together again: the recovered entry and
    // the new report are both loaded.
    relaunch();
    EXPECT_EQ(queue().queueCount(), 2u);
    EXPECT_TRUE(store().contains(keep));
    EXPECT_TRUE(store().contains("24_" + stamp(0) + "_0"));
}

// Being unable to read is treated differently from finding nothing. The store starts, but refuses
// to write the list, and new reports go to the journal until a launch can read the list again.
TEST_F(FailTraceQueue, AStoreThatCannotBeReadIsLeftAloneAndItsChangesWaitInTheJournal) {
    // Something that opens but is no file: not "empty".
    std::filesystem::create_directories(filePath() + "/inside");
    start();
    EXPECT_TRUE(store().o_isInit());
    EXPECT_FALSE(store().fileWritable());
    addReports(2);
    // Must fail without touching the path: overwriting it would destroy entries the store has not
    // seen.
    EXPECT_FALSE(store().writeFailTraceToFile());
    EXPECT_TRUE(std::filesystem::exists(filePath() + "/inside")) << "never written over";

    // Readable again at the next launch: nothing was lost meanwhile.
    launch.reset();
    std::filesystem::remove_all(filePath());
    writeFile(Json{{"23_" + stamp(5) + "_9", "{}"}});
    start();
    // One entry from the list that is readable again and two from the journal.
    EXPECT_EQ(store().count(), 3u);
    EXPECT_EQ(fileEntries().size(), 3u);
}

}  // namespace

namespace {

// Fails every write of the store's two files with ENOSPC while it lives, as a full disk does.
struct FullDisk {
    // The hook serves the whole process, so it returns 0, meaning no error, for paths outside the
    // store's folder. The destructor takes it out, which is why the tests put the object in a
    // block of its own.
    FullDisk() {
        kivo::setWriteFaultForTesting([](const std::string& path) {
            return path.find("/Kivo_FailTrace/") != std::string::npos ? ENOSPC : 0;
        });
    }
    ~FullDisk() { kivo::setWriteFaultForTesting(nullptr); }
};

// Plays the full disk twice. First the space comes back while the app runs and the flush timer
// catches up; then it comes back just before quitting, and the final fold has to write everything
// from memory.
TEST_F(FailTraceQueue, ReportsLostOnAFullDiskWaitInMemoryAndReachTheDiskOnceThereIsSpace) {
    kivo::test::ConsoleCapture console;
    start();
    {
        FullDisk full;
        addReports(3);
        EXPECT_EQ(fileBytes(journalPath()), "");
        EXPECT_EQ(store().count(), 3u);
        kivo::test::clock().advance(Store::kSyncDelay);
        settle();
        // Three adds and a timed flush have failed by now, yet the console gets one line, so a
        // disk that stays full does not flood the log.
        EXPECT_EQ(linesWith(console, journalPath()), 1u)
            << "one line for the journal, however often it fails";
        EXPECT_TRUE(console.contains(std::strerror(ENOSPC)));
    }
    // Space again: the flush timer appends what waited.
    kivo::test::clock().advance(Store::kSyncDelay);
    settle();
    launch.reset();  // killed: no fold
    start();
    EXPECT_EQ(queue().queueCount(), 3u);

    // Lost, re-sent and failed for good, all on a full disk; space comes back before a normal quit.
    {
        FullDisk full;
        addReports(2, 26);
        service.answerWith([](int32_t api, const Json&) {
            return api == kHeartbeat ? std::optional<int>(1) : std::nullopt;
        });
        // Four beats use up the tries of all five reports; the fifth confirms that the queue stays
        // empty.
        for (int i = 0; i < 5; ++i) nextBeat();
        EXPECT_EQ(queue().queueCount(), 0u);
        EXPECT_FALSE(store().writeFailTraceToFile());
    }
    kivo::NotificationCenter::defaultCenter().post(kivo::UIApplicationWillTerminateNotification);
    // Three reports from the first part and two lost on the full disk. They left the queue but not
    // the store, so the fold still has them.
    EXPECT_EQ(fileEntries().size(), 5u) << "written at the end though the journal took none of them";
    service.answerAll(1);
    relaunch();
    EXPECT_EQ(queue().queueCount(), 5u);
}

// Damage in the middle of the journal must not cost the records behind it: of ten reports nine
// come back, and the missing one is the second, with counter 1.
TEST_F(FailTraceQueue, ADamagedJournalRecordLosesOnlyItself) {
    start();
    addReports(10);
    launch.reset();
    std::string bytes = fileBytes(journalPath());
    ASSERT_FALSE(bytes.empty());
    // One flipped byte in the text of the second record.
    const size_t first =
        8 + (static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8);
    // first is the length of record one: 8 bytes of header plus the text length read from bytes 0
    // and 1, low byte first. A text of 40 bytes gives 48, so byte 68 is changed, 12 bytes into the
    // text of the second record. The lengths stay intact, and XOR with a nonzero value is sure to
    // change the byte.
    bytes[first + 20] ^= 0x5A;
    ASSERT_TRUE(kivo::writeFileAtomically(journalPath(), bytes));

    kivo::test::ConsoleCapture console;
    start();
    EXPECT_EQ(queue().queueCount(), 9u);
    EXPECT_FALSE(store().contains("24_" + stamp(0) + "_1"));
    EXPECT_EQ(fileEntries().size(), 9u);
    const std::vector<std::string> aside = movedAside(journalPath());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fileBytes(aside[0]), bytes) << "the copy as it was found";
    EXPECT_EQ(linesWith(console, "damaged"), 1u);

    // The new journal reads back whole.
    addReports(1, 26);
    // No fold happens here, so the tenth report can come only from the new journal and the other
    // nine from the list.
    launch.reset();
    start();
    EXPECT_EQ(queue().queueCount(), 10u);
}

}  // namespace

namespace {

// Reads of path fail with error while it lives, as mode bits or a bad disk make them fail.
struct UnreadableFile {
    // Compares the complete path, so the property list and the other journals stay readable. The
    // hook keeps its own copy of the path and is cleared for the whole process at the end.
    UnreadableFile(const std::string& path, int error) {
        kivo::setReadFaultForTesting([path, error](const std::string& p) { return p == path ? error : 0; });
    }
    ~UnreadableFile() { kivo::setReadFaultForTesting(nullptr); }
};

// The name used when the main journal can't be: number 1 gives "KivoSDKTrace.1.journal" in the
// same folder.
std::string sideJournalPath(int number) {
    return KivoSDK_Tool_File::getDocumentsPath() + "/Kivo_FailTrace/KivoSDKTrace." + std::to_string(number) +
           ".journal";
}

// An unreadable journal may still hold reports, so the launch must leave it as it is and write to
// a numbered one beside it. The next launch that can read both takes in the 6 and the 4 reports
// and returns to the main journal.
TEST_F(FailTraceQueue, AJournalThatCannotBeReadIsNeverWrittenAndItsLaunchKeepsReportsBesideIt) {
    for (int error : {EACCES, EIO}) {
        SCOPED_TRACE(std::strerror(error));
        // Each round starts without a folder, so nothing from the previous error is counted.
        std::filesystem::remove_all(std::filesystem::path(filePath()).parent_path());
        start();
        addReports(6, 23);
        launch.reset();  // killed: only the journal holds them
        const std::string before = fileBytes(journalPath());
        ASSERT_FALSE(before.empty());
        {
            UnreadableFile unreadable(journalPath(), error);
            kivo::test::ConsoleCapture console;
            start();
            EXPECT_EQ(store().activeJournalPath(), sideJournalPath(1));
            addReports(4, 25);
            kivo::NotificationCenter::defaultCenter().post(kivo::UIApplicationWillTerminateNotification);
            launch.reset();
            // The notification above asks for a fold, and still the side journal keeps its content
            // while the main one can't be read.
            EXPECT_NE(fileBytes(sideJournalPath(1)), "");
            EXPECT_EQ(linesWith(console, "Could not read the failed-report journal " + journalPath()), 1u);
            EXPECT_TRUE(console.contains("kept in " + sideJournalPath(1)));
            EXPECT_FALSE(console.contains("kept in memory"));
        }
        // The bytes are compared and not just the count, so an added or removed record would show
        // either way.
        EXPECT_EQ(fileBytes(journalPath()), before) << "never cut nor appended to";
        // Readable again: both journals are read, folded in, and the main one is used again.
        start();
        EXPECT_EQ(queue().queueCount(), 10u);
        EXPECT_EQ(fileEntries().size(), 10u);
        EXPECT_EQ(fileBytes(journalPath()), "");
        EXPECT_FALSE(std::filesystem::exists(sideJournalPath(1)));
        addReports(1, 26);
        relaunch();
        EXPECT_EQ(queue().queueCount(), 11u);
        launch.reset();
    }
}

// Opening the link for writing would change a file that has nothing to do with the store. The
// journal must go to another name, and later launches have to find the reports there while the
// link stays in place.
TEST_F(FailTraceQueue, ALinkAtTheJournalIsNeitherFollowedNorWrittenAndAJournalIsMadeBesideIt) {
    const std::string target = kivo::test::homeDir() + "/not-the-journal";
    ASSERT_TRUE(kivo::writeFileAtomically(target, "precious"));
    std::filesystem::create_directories(std::filesystem::path(journalPath()).parent_path());
    std::filesystem::create_symlink(target, journalPath());
    kivo::test::ConsoleCapture console;
    start();
    addReports(3);
    launch.reset();  // killed
    EXPECT_EQ(fileBytes(target), "precious");
    EXPECT_EQ(linesWith(console, "symbolic link"), 1u);
    EXPECT_TRUE(console.contains(journalPath() + " is a symbolic link"));

    // The reports are read back, and the link is still where it was, untouched.
    start();
    EXPECT_EQ(queue().queueCount(), 3u);
    addReports(1, 26);
    kivo::NotificationCenter::defaultCenter().post(kivo::UIApplicationWillTerminateNotification);
    relaunch();
    // The three reports of the killed launch and the one added after it, though the main journal
    // name was not usable in any of these launches.
    EXPECT_EQ(queue().queueCount(), 4u);
    EXPECT_TRUE(std::filesystem::is_symlink(journalPath()));
    EXPECT_EQ(fileBytes(target), "precious");
}

TEST_F(FailTraceQueue, TheJournalIsTheOwnersOnlyWhateverTheUmask) {
    // With a mask of 0 the system takes no permission bits away, so the mode checked below has to
    // come from the store itself.
    const mode_t saved = ::umask(0);
    start();
    addReports(1);
    ::umask(saved);
    struct stat st {};
    ASSERT_EQ(::stat(journalPath().c_str(), &st), 0);
    // The mask 07777 includes the set-id and sticky bits, so the test demands exactly read and
    // write for the owner and nothing else.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
