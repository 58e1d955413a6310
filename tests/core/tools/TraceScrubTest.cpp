#include "core/tools/TraceScrub.h"

#include <gtest/gtest.h>

using kivo::OptText;

namespace {

// The forced login's argument is the session token itself, not JSON.
TEST(TraceScrub, AnArgumentThatIsACredentialNeverReachesATrace) {
    struct Case {
        OptText arg;
        OptText subOrder;
        OptText want;
    } cases[] = {
        {"sess-7f3a", "kivoServiceLogin", "******"},
        {R"({"a":1})", "kivoServiceLogin", "******"},
        {"", "kivoServiceLogin", ""},
        {std::nullopt, "kivoServiceLogin", std::nullopt},
        {"sess-7f3a", "tokenVerify", "sess-7f3a"},
        {R"({"token":"sess-7f3a"})", "tokenVerify", R"({  "token" : "******"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kivo::orNull(c.arg) + " " + kivo::orNull(c.subOrder));
        EXPECT_EQ(kivo::scrubArgumentForTrace(c.arg, c.subOrder), c.want);
    }

    // The engine's raw request names the message beside its argument.
    const OptText raw = kivo::scrubForTrace(
        std::string(R"({"mainOrder":"user","subOrder":"kivoServiceLogin","callbackId":"5","args":"sess-7f3a"})"));
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->find("sess-7f3a"), std::string::npos) << *raw;
    EXPECT_NE(raw->find("kivoServiceLogin"), std::string::npos) << *raw;
}

}  // namespace
