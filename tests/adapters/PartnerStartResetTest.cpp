#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "adapters/kivoacc/KivoSDK_KivoAcc_Cp.h"
#include "adapters/line/KivoSDK_Line_Processor.h"
#include "adapters/vk/KivoSDK_VK_Cp.h"
#include "platform/foundation/ResetForTesting.h"
#include "tests/adapters/AdaptersTestSupport.h"

namespace {

// A partner client can be started through a static call before its processor's instance exists
// (a test that starts the component and sends no login); its start must still be undone between
// tests, or a later test in the same process finds the client started.
TEST(PartnerStartReset, AStartWithoutAnInstanceIsUndoneByTheResets) {
    struct Case {
        const char* name;
        std::function<void()> start;
        std::function<bool()> started;
    };
    const Case cases[] = {
        {"VK",
         [] {
             kivo::test::writeSdkConfig(KivoSDK_VK_Tag, kivo::Json{{"App_Key", "51900001"}});
             KivoSDK_VK_Processor::initThirdSDK(nullptr, nullptr);
         },
         [] { return KivoSDK_VK_Processor::isInitialised(); }},
        {"account centre",
         [] {
             kivo::test::writeSdkConfig(
                 KivoSDK_KivoAcc_Tag,
                 kivo::Json{
                     {"App_Id", "acc-7"}, {"App_Secret", "s"}, {"KivoAcc_Url", "https://acc.example"}});
             KivoSDK_KivoAcc_Processor::initThirdSDK(nullptr, nullptr);
         },
         [] { return KivoSDK_KivoAcc_Processor::isInitialised(); }},
        {"LINE", [] { KivoSDK_Line_Processor::initLineClient("line-channel"); },
         [] { return KivoSDK_Line_Processor::isInitialised(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.start();
        ASSERT_TRUE(c.started());
        kivo::runResetsForTesting();
        EXPECT_FALSE(c.started());
    }
}

}  // namespace
