/*
 * Checks the current time as a text of whole seconds and the formatting of timestamps by pattern.
 * The first uses the test clock. The second depends on ICU's process-wide zone and locale, so its
 * fixture saves both, sets UTC and en_US, and restores them afterwards.
 */
#include "core/tools/KivoSDK_Tool_Date.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>

#include "tests/support/TestEnvironment.h"

using kivo::OptText;

namespace {

TEST(GetCurrentTimeBySecond, RoundsTheClockToWholeSeconds) {
    struct Case {
        double now;
        std::string want;
    } cases[] = {
        {1767225600.25, "1767225600"},
        {1767225600.75, "1767225601"},
        {1767225601.0, "1767225601"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        kivo::test::clock().setNow(c.now);
        EXPECT_EQ(KivoSDK_Tool_Date::gs_getCurrentTimeBySecond(), c.want);
    }
}

// The device's zone and locale are ICU's defaults; each test pins them and puts them back.
class FormatTimestamp : public testing::Test {
protected:
    void SetUp() override {
        savedZone_.reset(icu::TimeZone::createDefault());
        savedLocale_ = icu::Locale::getDefault();
        useZone("UTC");
        useLocale("en_US");
    }
    void TearDown() override {
        // setDefault copies the zone, so savedZone_ still owns its own. adoptDefault in useZone
        // takes over the new zone, which therefore must not be deleted there.
        icu::TimeZone::setDefault(*savedZone_);
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(savedLocale_, status);
    }
    static void useZone(const char* id) { icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(id)); }
    static void useLocale(const char* name) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
        ASSERT_TRUE(U_SUCCESS(status));
    }

private:
    std::unique_ptr<icu::TimeZone> savedZone_;
    icu::Locale savedLocale_;
};

TEST_F(FormatTimestamp, UsesThePatternOrTheDefaultOne) {
    // 1767225600 is midnight UTC on 2026-01-01. Adding 13 * 3600 + 5 * 60 = 47100 seconds gives
    // 13:05, written as 1:05 PM, and the fraction .25 becomes 250 milliseconds. A missing or blank
    // pattern falls back to the default one, and -1 is the last second before 1970.
    struct Case {
        double seconds;
        OptText pattern;
        std::string want;
    } cases[] = {
        {1767225600, std::nullopt, "2026-01-01 00:00:00"},
        {1767225600, "", "2026-01-01 00:00:00"},
        {1767225600, " \t", "2026-01-01 00:00:00"},
        {0, "yyyy-MM-dd HH:mm:ss", "1970-01-01 00:00:00"},
        {-1, std::nullopt, "1969-12-31 23:59:59"},
        {1767225600.25, "HH:mm:ss.SSS", "00:00:00.250"},
        {1767225600 + 13 * 3600 + 5 * 60, "yyyy/M/d h:mm a", "2026/1/1 1:05 PM"},
        {1767225600, "EEEE, MMM d 'at' HH", "Thursday, Jan 1 at 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(KivoSDK_Tool_Date::gs_formatTimestamp(c.seconds, c.pattern), c.want);
    }
}

TEST_F(FormatTimestamp, FollowsTheDeviceZoneAndLocale) {
    // Shanghai is eight hours ahead of UTC, so midnight becomes 08:00.
    useZone("Asia/Shanghai");
    EXPECT_EQ(KivoSDK_Tool_Date::gs_formatTimestamp(1767225600, std::nullopt), "2026-01-01 08:00:00");
    // Changed after a first formatting call, so the locale must be looked up again and not kept
    // from before. The zone stays Shanghai.
    useLocale("fr_FR");
    EXPECT_EQ(KivoSDK_Tool_Date::gs_formatTimestamp(1767225600, "EEEE d MMMM"), "jeudi 1 janvier");
}

TEST_F(FormatTimestamp, NotAMomentGivesTheEmptyText) {
    EXPECT_EQ(KivoSDK_Tool_Date::gs_formatTimestamp(std::nan(""), std::nullopt), "");
}

}  // namespace
