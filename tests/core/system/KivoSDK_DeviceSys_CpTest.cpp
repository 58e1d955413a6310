#include "core/system/KivoSDK_DeviceSys_Cp.h"

#include <gtest/gtest.h>

#include <atomic>

#include "core/components/KivoSDK_ComponentMgr.h"
#include "core/system/KivoSDK_BasicLib_Msgs.h"
#include "platform/dispatch/MainQueue.h"
#include "tests/core/system/SystemTestSupport.h"

using kivo::Json;
using kivo::OptText;
using kivo::test::RecordingCommiter;
using kivo::test::SystemMessagesTest;

namespace {

const char* const kInitText = "初始化SDK默认成功（初始化为异步），具体请检查Unity平台全局错误是否会对应的值";

TEST_F(SystemMessagesTest, ComponentServesEveryRequestOfItsTable) {
    const std::pair<const char*, const char*> orders[] = {
        {"sys", "version"},    {"sys", "info"},      {"sys", "appStore"},       {"sys", "vibrator"},
        {"sys", "kivoAdfrom"}, {"kivo", "initSDK"},  {"kivo", "componentInfo"}, {"sys", "appReview"},
        {"sys", "openUrl"},    {"sys", "appQuit"},   {"sys", "share"},          {"sys", "openSettings"},
        {"sys", "updateIcon"}, {"kivo", "sdkTrace"},
    };
    auto& dispatcher = KivoSDK_MsgDispather::ShareInstance();
    for (const auto& [mainOrder, subOrder] : orders) {
        SCOPED_TRACE(std::string(mainOrder) + "/" + subOrder);
        auto dealer = dispatcher.mainDealer(mainOrder);
        ASSERT_NE(dealer, nullptr);
        EXPECT_TRUE(dealer->subDealer(subOrder) != nullptr);
    }
    auto component = KivoSDK_ComponentMgr::getComponentObjWithComponentTag(KivoSDK_BasicLib_Tag);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getComponentVersion()->getVersion(), "0.2.2.0");
}

TEST_F(SystemMessagesTest, ComponentInfoListsEveryComponentWithStatusAndVersion) {
    auto answers = send("kivo", "componentInfo", std::nullopt)->answers();
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].success);
    Json answer = Json::parse(answers[0].text.value_or(""), nullptr, false);
    ASSERT_TRUE(answer.contains("component"));
    const Json& list = answer["component"];
    EXPECT_EQ(list, KivoSDK_ComponentMgr::getComponentInfo());
    bool listed = false;
    for (const Json& entry : list) {
        EXPECT_TRUE(entry.contains("status") && entry.contains("version") && entry.contains("tag"))
            << entry.dump();
        if (entry.value("tag", "") == KivoSDK_BasicLib_Tag) {
            listed = true;
            EXPECT_EQ(entry.value("status", ""), "1");
            EXPECT_EQ(entry.value("version", ""), "0.2.2.0");
        }
    }
    EXPECT_TRUE(listed);
}

// A component whose partner client always fails to start.
std::atomic<int> g_failingStarts{0};

class SysTestFailingCp : public KivoSDK_ComponentBase {
    KIVO_DECLARE_CLASS(SysTestFailingCp, KivoSDK_ComponentBase)
    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override {
        return KivoSDK_ComponentVersion::make(1, 0, 0, 0, std::string("KivoSDK_SysTestFailing"));
    }
    bool b_adapterDependenceLibVersion() override { return true; }
    bool b_initSDK() override {
        ++g_failingStarts;
        return false;
    }
};

class OwnComponents : public ::testing::Test {
protected:
    void SetUp() override { g_failingStarts = 0; }
    void TearDown() override { KivoSDK_ComponentMgr::setClassRegistry(nullptr); }
    kivo::ClassRegistry registry;
};

TEST_F(OwnComponents, InitSdkStartsThePartnersAndAnswersTwoSecondsLaterOnTheMainThread) {
    kivo::ClassRegistration<KivoSDK_DeviceSys_Cp> system(registry);
    kivo::ClassRegistration<SysTestFailingCp> failing(registry);
    KivoSDK_ComponentMgr::setClassRegistry(&registry);
    KivoSDK_ComponentMgr::registeredComponet();

    class MainThreadCommiter : public RecordingCommiter {
    public:
        void commitCallbackMsg(const OptText& msg) override {
            onMain = kivo::MainQueue::isMainThread();
            RecordingCommiter::commitCallbackMsg(msg);
        }
        bool onMain = false;
    };
    auto commiter = std::make_shared<MainThreadCommiter>();
    KivoSDK_MsgDispather::ShareInstance().dealMsgWithMainOrder(std::string("kivo"), std::string("initSDK"),
                                                               std::nullopt, commiter);
    EXPECT_EQ(g_failingStarts.load(), 1);
    kivo::test::clock().advance(1.99);
    EXPECT_TRUE(commiter->answers().empty());
    kivo::test::clock().advance(0.01);
    ASSERT_EQ(commiter->answers().size(), 1u);
    EXPECT_TRUE(commiter->answers()[0].success);
    EXPECT_EQ(commiter->answers()[0].text, kInitText);
    EXPECT_TRUE(commiter->onMain);
    kivo::test::clock().advance(10);
    EXPECT_EQ(commiter->answers().size(), 1u);
}

}  // namespace
