/*
 * Checks the user record that the SDK keeps for the whole process: a login result sets the user
 * id, token and creation day, and an IP reply sets the nation. The tests write through the shared
 * instance and read back through its getters. The fixture restores the time zone but not the
 * record, so the first test has to run while no login or city is stored.
 */
#include "core/KivoSDK_Mgr_UserInfo.h"

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <memory>
#include <thread>
#include <vector>

#include "core/tools/KivoSDK_Tool_SysInfo.h"

using kivo::Json;
using kivo::OptText;

namespace {

// The device's zone is ICU's default; each test pins it and puts it back.
class UserInfo : public ::testing::Test {
protected:
    // createDefault returns a copy that the caller owns. setDefault copies the zone it is given,
    // so the saved one still belongs to the fixture.
    void SetUp() override { savedZone_.reset(icu::TimeZone::createDefault()); }
    void TearDown() override { icu::TimeZone::setDefault(*savedZone_); }
    // adoptDefault takes ownership of the new zone, so it must not be deleted here. ICU answers an
    // unknown id with a GMT-like zone instead of null, so a misspelt name would go unnoticed.
    static void useZone(const char* id) { icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(id)); }

    static KivoSDK_Mgr_UserInfo& info() { return KivoSDK_Mgr_UserInfo::ShareInstance(); }

private:
    std::unique_ptr<icu::TimeZone> savedZone_;
};

TEST_F(UserInfo, StartsWithOnlyTheDeviceId) {
    EXPECT_EQ(KivoSDK_Mgr_UserInfo::getKivoUserId(), std::nullopt);
    EXPECT_EQ(KivoSDK_Mgr_UserInfo::getKivoUserCreateTime(), std::nullopt);
    EXPECT_EQ(KivoSDK_Mgr_UserInfo::getNetEnvirNation(), std::nullopt);
    EXPECT_EQ(info().o_kivo_token(), std::nullopt);
    EXPECT_FALSE(info().o_kivo_uuid().empty());
    EXPECT_EQ(info().o_kivo_uuid(), KivoSDK_Tool_SysInfo::getUUID());
}

// The instant is 23:30 UTC: eight hours ahead in Shanghai it is 07:30 on the 2nd, eight hours
// behind in Los Angeles 15:30 on the 1st. Zero is a real time, which in New York falls on the
// evening of 31 December 1969. Text without a number, or null, gives no day.
TEST_F(UserInfo, CreationDayIsTheLoginsDayInTheDeviceZone) {
    // 2026-01-01T23:30:00Z
    struct Case {
        const char* zone;
        Json createTime;
        OptText want;
    } cases[] = {
        {"UTC", 1767310200, "20260101"},
        {"Asia/Shanghai", 1767310200, "20260102"},
        {"America/Los_Angeles", 1767310200, "20260101"},
        {"Asia/Shanghai", "1767310200", "20260102"},  // a numeric text reads like the number
        {"UTC", 0, "19700101"},
        {"America/New_York", 0, "19691231"},
        {"UTC", "soon", std::nullopt},
        {"UTC", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.createTime.dump());
        useZone(c.zone);
        info().setKivoUserInfo(
            Json{{"user_id", "u1"}, {"token", "t1"}, {"user", {{"create_time", c.createTime}}}});
        EXPECT_EQ(KivoSDK_Mgr_UserInfo::getKivoUserCreateTime(), c.want);
    }
}

TEST_F(UserInfo, EachLoginReplacesIdTokenAndDayTogether) {
    useZone("UTC");
    info().setKivoUserInfo(Json{{"user_id", "u1"}, {"token", "t1"}, {"user", {{"create_time", 1767310200}}}});
    EXPECT_EQ(KivoSDK_Mgr_UserInfo::getKivoUserId(), "u1");
    EXPECT_EQ(info().o_kivo_token(), "t1");

    // A result without a token or a creation time clears what the earlier login left, rather than
    // inventing the day of 1970.
    struct Case {
        Json result;
        // What each result should leave behind. The number 77 is read as the text "77", and a
        // "user" that is no object gives no day but keeps the id.
        OptText userId, token, day;
    } cases[] = {
        {Json{{"user_id", "u2"}}, "u2", std::nullopt, std::nullopt},
        {Json{{"user_id", 77}, {"token", "t3"}, {"user", Json::object()}}, "77", "t3", std::nullopt},
        {Json{{"user_id", "u4"}, {"user", "not a dictionary"}}, "u4", std::nullopt, std::nullopt},
        {Json::array(), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result.dump());
        // A full login comes first in each case, so an absent value afterwards means that it was
        // cleared.
        info().setKivoUserInfo(
            Json{{"user_id", "u1"}, {"token", "t1"}, {"user", {{"create_time", 1767310200}}}});
        info().setKivoUserInfo(c.result);
        EXPECT_EQ(KivoSDK_Mgr_UserInfo::getKivoUserId(), c.userId);
        EXPECT_EQ(info().o_kivo_token(), c.token);
        EXPECT_EQ(KivoSDK_Mgr_UserInfo::getKivoUserCreateTime(), c.day);
    }
    info().setKivoUserInfo(std::nullopt);
    EXPECT_EQ(KivoSDK_Mgr_UserInfo::getKivoUserId(), std::nullopt);
}

TEST_F(UserInfo, NationIsTheCityOfTheLastIpReply) {
    info().setKivoSDKNetEnvir(Json("anything"), std::string("Tokyo"));
    EXPECT_EQ(KivoSDK_Mgr_UserInfo::getNetEnvirNation(), "Tokyo");
    info().setKivoSDKNetEnvir(std::nullopt, std::nullopt);
    EXPECT_EQ(KivoSDK_Mgr_UserInfo::getNetEnvirNation(), std::nullopt);
}

TEST_F(UserInfo, WritersOnBackgroundThreadsAndReadersDoNotTear) {
    useZone("UTC");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) {
                const std::string id = "u" + std::to_string(t);
                info().setKivoUserInfo(Json{{"user_id", id}, {"token", "t" + std::to_string(t)}});
                info().setKivoSDKNetEnvir(std::nullopt, id);
                auto seen = KivoSDK_Mgr_UserInfo::getKivoUserId();
                // Each thread writes an id before it reads and no write here leaves the id out, so
                // a value must be present. It may be another thread's, so the check is on the
                // length that "u0" to "u3" share.
                ASSERT_TRUE(seen.has_value());
                ASSERT_EQ(seen->size(), 2u);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(KivoSDK_Mgr_UserInfo::getKivoUserId().has_value());
}

}  // namespace
