/*
 * Checks how component versions are compared, how a version that is too low is reported, and how
 * requirement texts are judged. The tests go from plain comparison, through
 * judgeVersionIsEnoughWithMajorV, to comAdapterDependenceLibVersion, which looks up the required
 * tag and decides on the version found. An EventBusRecorder shows which failures are reported and
 * which stay silent. The core version is the installed component here, so its number is built into
 * several expected values.
 */
#include <gtest/gtest.h>

#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_ComponentBase.h"
#include "core/components/KivoSDK_ComponentVersion.h"
#include "tests/support/Recorders.h"

using kivo::test::EventBusRecorder;

TEST(ComponentVersion, ComparesPartByPartAsIntegers) {
    struct Case {
        std::array<int32_t, 4> version;
        std::string other;
        int want;
    } cases[] = {
        {{0, 6, 20, 1}, "0.6.20", 1},      // a missing part counts as 0
        {{1, 2, 0, 0}, "1.2", 0},          //
        {{0, 1, 23, 1}, "0.1.23.1", 0},    //
        {{0, 1, 23, 1}, "0.1.24.0", -1},   //
        {{0, 10, 0, 0}, "0.9.99.99", 1},   // numbers, not text
        {{1, 0, 0, 0}, "1.0.0.0.1", -1},   // extra parts count
        {{1, 0, 0, 0}, "1.0.0.0.0.0", 0},  //
        {{3, 7, 0, 0}, "3beta.7rc.x", 0},  // leading digits; none reads 0
        {{0, 0, 0, 0}, "", 0},             //
        {{2, 0, 0, 0}, "abc", 1},          //
        {{1, 1, 1, 1}, "1..1.1", 1},       // an empty part is 0
    };
    for (const auto& c : cases) {
        auto v = KivoSDK_ComponentVersion::make(c.version[0], c.version[1], c.version[2], c.version[3], "T");
        SCOPED_TRACE(v->getVersion() + " vs " + c.other);
        EXPECT_EQ(v->compareVersion(c.other), c.want);
    }
}

TEST(ComponentVersion, CoreVersionAndItsLine) {
    auto& core = KivoSDK_CommonVersion::ShareInstance();
    EXPECT_EQ(core.getComponentTag(), std::optional<std::string>("KivoSDK_Common"));
    EXPECT_EQ(core.getVersion(), "0.1.23.1");
    EXPECT_EQ(core.versionLine(), "KivoSDK_Common Version:--> 0.1.23.1");
    // The reference and the shared pointer must lead to one and the same object.
    EXPECT_EQ(&core, KivoSDK_CommonVersion::sharedPointer().get());
}

TEST(ComponentVersion, OnlyALowerVersionIsReported) {
    EventBusRecorder events;
    auto installed = KivoSDK_ComponentVersion::make(0, 6, 20, 1, "KivoSDK_Resource");
    EXPECT_TRUE(installed->judgeVersionIsEnoughWithMajorV(0, 6, 20, 1, std::string("Asker")));
    // The third part settles it, 20 over 19, so the higher last part of the requirement, 9 against
    // 1, does not matter.
    EXPECT_TRUE(installed->judgeVersionIsEnoughWithMajorV(0, 6, 19, 9, std::string("Asker")));
    EXPECT_TRUE(events.events().empty());

    // The first three parts are equal and 1 is below 2 in the last, the smallest possible
    // shortfall.
    EXPECT_FALSE(installed->judgeVersionIsEnoughWithMajorV(0, 6, 20, 2, std::string("Asker")));
    ASSERT_EQ(events.withCode(10003).size(), 1u);
    EXPECT_EQ(events.withCode(10003)[0].text,
              "【ComLib_Component_Dependence】【Fail】版本依赖关系错误信息：项目未集成【Asker】依赖【KivoSDK_"
              "Resource】组件"
              "版本号不匹配。 当前【KivoSDK_Resource】组件版本号：0.6.20.1低于0.6.20.2组件");
}

TEST(ComponentVersion, RequirementTextsAgainstTheCore) {
    struct Case {
        KivoSDK_ComponentBase::Requirements requirements;
        bool want;
        // Expected number of 10003 events, sent when the component is found but its version is too
        // low.
        size_t mismatchEvents;
        // Expected number of 10004 events, sent when no component has the required tag.
        size_t missingEvents;
    } cases[] = {
        {{}, true, 0, 0},
        {{{"KivoSDK_Common", "0.1.23.1"}}, true, 0, 0},
        {{{"KivoSDK_Common", "0.1.22.99"}}, true, 0, 0},
        {{{"KivoSDK_Common", "0.1.23.0.9"}}, true, 0, 0},  // read as 0.1.23.0
        {{{"KivoSDK_Common", "0.1.23.2.0"}}, false, 1, 0},
        {{{"KivoSDK_Common", "0.1.23"}}, false, 0, 0},  // too few parts: no report
        {{{"KivoSDK_Common", "0.1.24.0"}}, false, 1, 0},
        {{{"KivoSDK_Nowhere", "0.0.0.0"}}, false, 0, 1},
        // The first failure ends the check.
        {{{"KivoSDK_Common", "9.0.0.0"}, {"KivoSDK_Nowhere", "0.0.0.0"}}, false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.requirements));
        // Created anew for each case, so the counts start at zero.
        EventBusRecorder events;
        EXPECT_EQ(KivoSDK_ComponentBase::comAdapterDependenceLibVersion(c.requirements, std::string("Asker")),
                  c.want);
        EXPECT_EQ(events.withCode(10003).size(), c.mismatchEvents);
        EXPECT_EQ(events.withCode(10004).size(), c.missingEvents);
    }
}
