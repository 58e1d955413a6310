#include "server/KivoSDK_Server_TimeStamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/KivoNotifications.h"
#include "platform/dispatch/WorkQueue.h"
#include "platform/uikit/UIApplication.h"
#include "server/KivoSDK_PhpApi_HttpTool.h"
#include "server/KivoSDK_PhpApi_HttpTool_Listener.h"
#include "server/KivoSDK_PhpApi_Reponse.h"
#include "tests/support/Polling.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

using kivo::Json;
using Clock = KivoSDK_Server_TimeStamp;

namespace {

// The login service has no base URL here, so the clock's fetch fails at once without leaving the
// machine; only the rules of the clock itself are at stake.
class ServerClock : public testing::Test {
protected:
    void SetUp() override { Clock::shareInstance().initData(); }
    void TearDown() override { settle(); }

    // Until the fetch in flight (which fails at once) has come back.
    static void settle() {
        kivo::test::eventually([] { return !Clock::shareInstance().o_loading(); });
    }
    static int64_t now() { return std::stoll(Clock::shareInstance().getServerTime()); }
    static void signTimeOut(const std::optional<Json>& stamp) {
        KivoSDK_PhpApi_HttpTool_Listener::sendResponseSignTimeOutErrorNotification("http://h/api/user/login",
                                                                                   stamp);
    }
    kivo::ManualClock& clock = kivo::test::clock();
};

TEST_F(ServerClock, FallsBackToTheLastReplyThenToTheDevice) {
    EXPECT_EQ(Clock::shareInstance().getServerTime(), "1767225600");
    KivoSDK_PhpApi_Reponse::initWithPhpReponse(Json{{"code", 200}, {"time", "1700000123"}}, "http://h/api/x");
    EXPECT_EQ(Clock::shareInstance().getServerTime(), "1700000123");
    KivoSDK_PhpApi_Reponse::initWithPhpReponse(Json{{"code", 200}}, "http://h/api/x");
    EXPECT_EQ(Clock::shareInstance().getServerTime(), "1767225600");
    EXPECT_FALSE(Clock::shareInstance().isTicking());
}

TEST_F(ServerClock, TicksOnceASecondOnTheMainQueueFromEachNewTime) {
    auto& c = Clock::shareInstance();
    c.set_ServerTime(1700000000);
    EXPECT_EQ(now(), 1700000000);
    clock.advance(0.5);
    EXPECT_EQ(now(), 1700000000);
    clock.advance(4.5);
    EXPECT_EQ(now(), 1700000005);
    // A new time restarts the beat: the next second counts from here.
    clock.advance(0.9);
    c.set_ServerTime(1800000000);
    clock.advance(0.5);
    EXPECT_EQ(now(), 1800000000);
    clock.advance(0.5);
    EXPECT_EQ(now(), 1800000001);
    for (int64_t notATime : {0, -5}) {
        c.set_ServerTime(notATime);
        EXPECT_EQ(now(), 1800000001);
    }
    c.closeTimer();
    clock.advance(3);
    EXPECT_EQ(now(), 1800000001);
}

TEST_F(ServerClock, SignTimeOutBeforeAnyFetchStartsTheClockFromItsTime) {
    signTimeOut(Json(1700000500));
    EXPECT_EQ(now(), 1700000500);
    EXPECT_TRUE(Clock::shareInstance().isTicking());
    clock.advance(2);
    EXPECT_EQ(now(), 1700000502);
}

TEST_F(ServerClock, SignTimeOutCorrectsARunningClockWithoutRestartingTheBeat) {
    auto& c = Clock::shareInstance();
    c.set_ServerTime(1700000000);
    clock.advance(0.6);
    signTimeOut(Json("1700000900"));
    EXPECT_EQ(now(), 1700000900);
    clock.advance(0.4);  // the running beat keeps its rhythm
    EXPECT_EQ(now(), 1700000901);
}

TEST_F(ServerClock, SignTimeOutWithoutAUsableTimeLeavesTheClockAlone) {
    for (const auto& stamp :
         {std::optional<Json>(), std::optional<Json>(Json(0)), std::optional<Json>(Json(-3)),
          std::optional<Json>(Json("soon")), std::optional<Json>(Json(nullptr))}) {
        SCOPED_TRACE(stamp ? stamp->dump() : "absent");
        signTimeOut(stamp);
        settle();
        EXPECT_FALSE(Clock::shareInstance().isTicking());
        EXPECT_EQ(now(), 1767225600);
    }
}

// A time no clock shows (or one that would wrap as it ticks) is ignored as an unreadable one is,
// and named on the console; the fetch's own path is tried against kivo-sandbox.
TEST_F(ServerClock, ATimeOutOfRangeIsIgnoredWithOneConsoleLine) {
    struct Case {
        const char* name;
        Json stamp;
        std::string line;
    };
    const Case cases[] = {
        {"largest 64-bit", Json(INT64_MAX), "Server time 9223372036854775807 is out of range; ignored"},
        {"largest 64-bit as text", Json("9223372036854775807"),
         "Server time 9223372036854775807 is out of range; ignored"},
        {"before 2001", Json(978307199), "Server time 978307199 is out of range; ignored"},
        {"after 2100", Json("4102444801"), "Server time 4102444801 is out of range; ignored"},
    };
    auto& c = Clock::shareInstance();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        {
            kivo::test::ConsoleCapture console;
            signTimeOut(k.stamp);
            settle();
            EXPECT_FALSE(c.isTicking());
            EXPECT_EQ(now(), 1767225600);
            EXPECT_EQ(console.lines(), (std::vector<std::string>{k.line}));
        }
    }
    kivo::test::ConsoleCapture console;
    c.set_ServerTime(1700000000);
    c.set_ServerTime(INT64_MAX);
    clock.advance(1);
    EXPECT_EQ(now(), 1700000001);
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{"Server time 9223372036854775807 is out of range; ignored"}));
    // The edges of the range are times.
    for (int64_t edge : {978307200LL, 4102444800LL}) {
        c.set_ServerTime(edge);
        EXPECT_EQ(now(), edge);
    }
}

// The fetch fails on the HTTP client's thread, maybe before the caller looks: only its end is
// certain here. One fetch at a time and one per activation are counted against the sandbox.
TEST_F(ServerClock, AFailedFetchIsSilentAndClearsTheFlag) {
    auto& c = Clock::shareInstance();
    c.getTimeStampForServer();
    settle();
    EXPECT_FALSE(c.o_loading());
    kivo::NotificationCenter::defaultCenter().post(kivo::UIApplicationDidBecomeActiveNotification);
    settle();
    EXPECT_FALSE(c.o_loading());
    EXPECT_FALSE(c.isTicking());
    EXPECT_EQ(now(), 1767225600);
}

}  // namespace
