/*
 * Toggles a simulated screen's captured flag and checks what the engine is told. A sys/info query
 * for screen_record_status answers the current state and also starts the shared watcher; from then
 * on each change goes to the engine as a kivo/screenRecord message with msg "1" or "0". The clock
 * has to run until idle before those messages are read.
 */
#include "core/system/KivoSDK_BasicLib_Msg_sys_screenRecord.h"

#include <gtest/gtest.h>

#include "platform/uikit/Screen.h"
#include "tests/core/system/SystemTestSupport.h"

using kivo::Json;
using kivo::test::SystemMessagesTest;

namespace {

class ScreenRecord : public SystemMessagesTest {
protected:
    void SetUp() override {
        SystemMessagesTest::SetUp();
        screen = std::make_shared<kivo::SimulatedScreen>();
        kivo::UIScreen::install(screen);
    }

    // The kivo/screenRecord messages the engine got, as their msg texts.
    std::vector<std::string> screenRecordMessages() const {
        std::vector<std::string> sent;
        for (const auto& m : engine->messagesTo("onRecKivoPhoneMsg")) {
            Json body = m.json();
            // Other traffic can use the same engine method, so both orders must match. A message
            // without msg shows up as "?" and breaks the comparison.
            if (body.value("mainOrder", "") == "kivo" && body.value("subOrder", "") == "screenRecord") {
                sent.push_back(body.value("msg", "?"));
            }
        }
        return sent;
    }

    std::string status() {
        auto answers = send("sys", "info", R"({"tag":"screen_record_status"})")->answers();
        // ASSERT macros cannot be used in a function that returns a value, so the check is an
        // EXPECT and the next line guards the empty case itself.
        EXPECT_EQ(answers.size(), 1u);
        return answers.empty() ? "?" : answers[0].text.value_or("?");
    }

    std::shared_ptr<kivo::SimulatedScreen> screen;
};

TEST_F(ScreenRecord, WatchStartsWithTheFirstStatusQueryAndSendsEachChangeOnce) {
    auto& watcher = KivoSDK_BasicLib_Msg_sys_screenRecord::ShareInstance();
    // Both changes happen before the first query, so neither may reach the engine, then or later:
    // the final list holds just the two changes made after it.
    screen->setCaptured(true);
    screen->setCaptured(false);
    EXPECT_FALSE(watcher.is_init());
    EXPECT_TRUE(screenRecordMessages().empty());

    EXPECT_EQ(status(), "0");
    EXPECT_TRUE(watcher.is_init());
    screen->setCaptured(true);
    EXPECT_EQ(status(), "1");  // a second query adds no second observer
    screen->setCaptured(false);
    kivo::test::clock().runUntilIdle();
    EXPECT_EQ(screenRecordMessages(), (std::vector<std::string>{"1", "0"}));
}

TEST_F(ScreenRecord, OtherTagsDoNotStartTheWatch) {
    send("sys", "info", R"({"tag":"model"})");
    // Close to the real tag but not equal to it, so it must not start the watch.
    send("sys", "info", R"({"tag":"screen_record"})");
    screen->setCaptured(true);
    kivo::test::clock().runUntilIdle();
    // The watcher is shared and the test above leaves it started, so this needs the fixture to
    // begin each test with an unstarted one.
    EXPECT_FALSE(KivoSDK_BasicLib_Msg_sys_screenRecord::ShareInstance().is_init());
    EXPECT_TRUE(screenRecordMessages().empty());
}

}  // namespace
