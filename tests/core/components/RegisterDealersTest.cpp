#include <gtest/gtest.h>

#include "core/components/KivoSDK_ComponentBase.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "tests/support/Recorders.h"

using kivo::OptText;

namespace {

template <const char* Sub>
class AnsweringDealer : public KivoSDK_MsgSubDealer_Protocol {
public:
    std::string p_getMainOrderStr() override { return "dealers"; }
    std::string p_getSubOrderStr() override { return Sub; }
    void p_dealMsgWithSubOrder(const OptText&, const OptText&, const kivo::CommiterPtr& c) override {
        c->commitCallbackMsg(std::string(Sub));
    }
};

constexpr char kOne[] = "one";
constexpr char kTwo[] = "two";
constexpr char kUnlisted[] = "unlisted";

class DealerOne : public AnsweringDealer<kOne> {
    KIVO_DECLARE_CLASS(DealerOne, KivoSDK_MsgSubDealer_Protocol)
};
class DealerTwo : public AnsweringDealer<kTwo> {
    KIVO_DECLARE_CLASS(DealerTwo, KivoSDK_MsgSubDealer_Protocol)
};
// Declared, but never joins the class registry.
class DealerUnlisted : public AnsweringDealer<kUnlisted> {
    KIVO_DECLARE_CLASS(DealerUnlisted, KivoSDK_MsgSubDealer_Protocol)
};

KIVO_REGISTER_CLASS(DealerOne)
KIVO_REGISTER_CLASS(DealerTwo)

// Not in the class registry either, so no component manager finds it.
class DealingCp : public KivoSDK_ComponentBase {
public:
    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override {
        return KivoSDK_ComponentVersion::make(1, 0, 0, 0, std::string("KivoSDK_Dealing"));
    }
    bool b_InitData() override {
        registerDealers<DealerOne, DealerUnlisted, DealerTwo>();
        return KivoSDK_ComponentBase::b_InitData();
    }
};

TEST(RegisterDealers, RegistersEachListedClassAndLogsOneTheRegistryLacks) {
    kivo::test::ConsoleCapture console;
    DealingCp().b_InitData();

    auto dealer = KivoSDK_MsgDispather::ShareInstance().mainDealer("dealers");
    ASSERT_TRUE(dealer);
    EXPECT_EQ(dealer->subDealerCount(), 2u);
    for (const char* sub : {kOne, kTwo}) {
        SCOPED_TRACE(sub);
        auto reply = std::make_shared<kivo::test::RecordingCommiter>();
        KivoSDK_MsgDispather::ShareInstance().dealMsgWithMainOrder(std::string("dealers"), std::string(sub),
                                                                   {}, reply);
        ASSERT_EQ(reply->answers().size(), 1u);
        EXPECT_EQ(reply->answers()[0].text, sub);
    }
    EXPECT_TRUE(console.contains("KivoSDK_Dealing: no handler class DealerUnlisted"));
}

}  // namespace
