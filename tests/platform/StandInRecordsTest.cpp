/*
 * Floods a simulated Firebase with more log lines, events and exceptions than a record list may
 * hold, then checks both ends of what is left.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/appsflyer/AppsFlyerLib.h"
#include "platform/firebase/Firebase.h"
#include "platform/foundation/RecordList.h"

namespace {

// A long session must not grow a stand-in: only the latest records stay, oldest dropped first.
TEST(StandInRecords, OnlyTheLatestAreKeptInOrder) {
    constexpr size_t kLimit = kivo::RecordList<int>::kLimit;
    kivo::SimulatedFirebase firebase;
    // Numbers 0 to kLimit + 9 are written, ten more than fit. Records 0 to 9 drop out, so 10 is
    // the oldest left and kLimit + 9 the newest.
    for (size_t i = 0; i < kLimit + 10; ++i) {
        firebase.log("line " + std::to_string(i));
        firebase.logEventWithName("e" + std::to_string(i), kivo::Json::object());
        firebase.recordExceptionModel({"n", std::to_string(i)});
    }
    auto logs = firebase.logs();
    ASSERT_EQ(logs.size(), kLimit);
    EXPECT_EQ(logs.front(), "line 10");
    EXPECT_EQ(logs.back(), "line " + std::to_string(kLimit + 9));
    auto events = firebase.events();
    ASSERT_EQ(events.size(), kLimit);
    EXPECT_EQ(events.front().name, "e10");
    EXPECT_EQ(firebase.exceptions().size(), kLimit);
    EXPECT_EQ(firebase.exceptions().back().exception.reason, std::to_string(kLimit + 9));
}

}  // namespace
