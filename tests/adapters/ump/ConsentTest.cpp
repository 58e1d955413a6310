#include <gtest/gtest.h>

#include <thread>

#include "adapters/ump/KivoSDK_UMP_Cp.h"
#include "core/KivoNotifications.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/components/KivoSDK_ComponentMgr.h"
#include "core/components/KivoSDK_Res_Cp.h"
#include "core/listeners/KivoSDK_Common_Listener.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ump/UserMessagingPlatform.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

using kivo::Json;
using kivo::SimulatedConsentService;
using kivo::UMPError;
using kivo::test::RecordingCommiter;

namespace {

UMPError offline() {
    return UMPError{UMPError::kDomain, UMPError::Network, "The Internet connection appears to be offline."};
}

// The SDK started with the resources component and, unless told otherwise, the consent component;
// the engine, the SDK events and the common messages are recorded.
class Consent : public ::testing::Test {
protected:
    void SetUp() override {
        service = std::make_shared<SimulatedConsentService>();
        kivo::ConsentService::install(service);
        engine = kivo::test::EngineRecorder::install();
        kivo::NotificationCenter::defaultCenter().addObserver(
            this, KivoNotification_Common_Protocol_Msg, [this](const kivo::Notification& n) {
                // How many engine messages had gone out when each common message was posted.
                common.push_back(n.text("mainOrder").value_or("?") + "/" + n.text("subOrder").value_or("?") +
                                 "/" + n.text("msg").value_or("?") + "@" +
                                 std::to_string(engine->messages().size()));
            });
    }
    void TearDown() override {
        kivo::NotificationCenter::defaultCenter().removeObserver(this);
        KivoSDK_ComponentMgr::setClassRegistry(nullptr);
        kivo::UnityFrameworkSlot::set(nullptr);
    }

    void start(bool withConsentComponent = true) {
        kivo::ClassRegistration<KivoSDK_Res_Cp> res(registry);
        if (withConsentComponent) kivo::ClassRegistration<KivoSDK_UMP_Cp> ump(registry);
        KivoSDK_ComponentMgr::setClassRegistry(&registry);
        KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
        ASSERT_TRUE(KivoSDK::ShareInstance().o_isInit());
    }
    std::shared_ptr<KivoSDK_UMP_Cp> component() {
        return std::dynamic_pointer_cast<KivoSDK_UMP_Cp>(
            KivoSDK_ComponentMgr::getComponentObjWithComponentTag(KivoSDK_UMP_Tag));
    }
    std::vector<Json> completes() const {
        std::vector<Json> out;
        for (const auto& m : engine->messagesTo("onRecKivoPhoneMsg")) {
            Json j = m.json();
            if (j.value("mainOrder", "") == "ump") out.push_back(j);
        }
        return out;
    }
    std::shared_ptr<RecordingCommiter> send(const std::string& sub) {
        return kivo::test::sendFromEngine("ump", sub, std::string("ignored"));
    }
    static std::vector<std::string> startMessages(size_t engineMessagesBefore) {
        std::vector<std::string> want;
        for (const char* m : {"maxAd/init/", "appsflyer/init/", "firebase/init/", "ump/complete/"})
            want.push_back(m + std::string("@") + std::to_string(engineMessagesBefore));
        return want;
    }

    kivo::ClassRegistry registry;
    std::shared_ptr<SimulatedConsentService> service;
    std::shared_ptr<kivo::test::EngineRecorder> engine;
    kivo::test::EventBusRecorder events;
    std::vector<std::string> common;
};

TEST_F(Consent, StartsTwoSecondsAfterInitSdkAndStartsThePartnersBeforeTellingTheEngine) {
    start();
    auto ump = component();
    ASSERT_TRUE(ump);
    EXPECT_TRUE(ump->is_componetInitFinish());
    EXPECT_EQ(ump->getComponentVersion()->getComponentTag(), KivoSDK_UMP_Tag);
    EXPECT_EQ(ump->getComponentVersion()->getVersion(), "0.1.3.0");

    ump->b_initSDK();
    kivo::test::clock().advance(1.9);
    EXPECT_TRUE(service->journal().calls().empty());
    kivo::test::clock().advance(0.1);
    kivo::test::clock().runUntilIdle();

    // Debug settings are given, but with no test device and no geography; not under age.
    auto calls = service->journal().lines();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0],
              "requestConsentInfoUpdateWithParameters debugSettings geography=Disabled "
              "testDeviceIdentifiers= tagForUnderAgeOfConsent=0");
    EXPECT_EQ(service->journal().names()[1], "loadAndPresentIfRequiredFromViewController");

    EXPECT_TRUE(ump->is_umpHandleFinish());
    EXPECT_EQ(common, startMessages(0));
    ASSERT_EQ(completes().size(), 1u);
    EXPECT_EQ(completes()[0], (Json{{"mainOrder", "ump"}, {"subOrder", "complete"}, {"msg", ""}}));
    EXPECT_TRUE(events.withCode(KivoSDK_UMP_Cp::kEventConsentError).empty());
}

TEST_F(Consent, ConsentEndingFirstWaitsForTheComponentsToBeSetUp) {
    start(false);
    auto ump = std::make_shared<KivoSDK_UMP_Cp>();
    ump->b_InitData();
    ump->b_initSDK();
    kivo::test::clock().advance(2);
    kivo::test::clock().runUntilIdle();
    EXPECT_TRUE(ump->is_umpHandleFinish());
    EXPECT_FALSE(ump->is_componetInitFinish());
    EXPECT_TRUE(common.empty());
    EXPECT_EQ(completes().size(), 1u);

    KivoSDK_Common_Listener::sendComponentInit_Finish(Json::array());
    EXPECT_EQ(common, startMessages(1));
}

TEST_F(Consent, AFailedUpdateOrFormStillEndsGatheringAndIsReported) {
    struct Case {
        const char* name;
        bool updateFails;
        bool privacyRequired;
        size_t wantCalls;
        const char* wantEvent;
    } cases[] = {
        {"update", true, false, 1,
         R"(isPrivacy-->0,error-->Error Domain=UMPErrorDomain Code=4 "The Internet connection appears to be offline.")"},
        {"form", false, true, 2,
         R"(isPrivacy-->1,error-->Error Domain=UMPErrorDomain Code=4 "The Internet connection appears to be offline.")"},
    };
    start();
    auto ump = component();
    ASSERT_TRUE(ump);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = std::make_shared<SimulatedConsentService>();
        kivo::ConsentService::install(fresh);
        if (c.updateFails)
            fresh->setUpdateError(offline());
        else
            fresh->setFormError(offline());
        fresh->setPrivacyOptionsRequiredAfterUpdate(c.privacyRequired);
        common.clear();
        engine->clear();
        events.clear();

        ump->b_initSDK();
        kivo::test::clock().advance(2);
        kivo::test::clock().runUntilIdle();

        EXPECT_EQ(fresh->journal().calls().size(), c.wantCalls);
        EXPECT_EQ(common, startMessages(0));
        ASSERT_EQ(completes().size(), 1u);
        EXPECT_EQ(completes()[0].value("msg", "?"), "");
        auto reported = events.withCode(KivoSDK_UMP_Cp::kEventConsentError);
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].text, c.wantEvent);
    }
}

TEST_F(Consent, EveryInitSdkGathersAgainAndRestartsThePartners) {
    start();
    auto ump = component();
    ASSERT_TRUE(ump);
    ump->b_initSDK();
    ump->b_initSDK();
    kivo::test::clock().advance(2);
    kivo::test::clock().runUntilIdle();
    EXPECT_EQ(service->journal().calls().size(), 4u);
    EXPECT_EQ(common.size(), 8u);
    EXPECT_EQ(completes().size(), 2u);
}

TEST_F(Consent, AComponentGoneBeforeTheEndStillTellsTheEngine) {
    start(false);
    service->setHoldCompletions(true);
    auto ump = std::make_shared<KivoSDK_UMP_Cp>();
    ump->b_InitData();
    KivoSDK_Common_Listener::sendComponentInit_Finish(Json::array());
    ump->b_initSDK();
    kivo::test::clock().advance(2);
    ASSERT_EQ(service->pendingCount(), 1u);
    ump.reset();

    // The service answers on a thread of its own.
    std::thread([&] {
        ASSERT_TRUE(service->completePending());
        ASSERT_TRUE(service->completePending());
    }).join();
    EXPECT_TRUE(common.empty());
    EXPECT_EQ(completes().size(), 1u);
}

TEST_F(Consent, CompletionAndSetUpRacingStartThePartnersOnce) {
    start(false);
    for (int round = 0; round < 50; ++round) {
        auto fresh = std::make_shared<SimulatedConsentService>();
        fresh->setHoldCompletions(true);
        kivo::ConsentService::install(fresh);
        auto ump = std::make_shared<KivoSDK_UMP_Cp>();
        ump->b_InitData();
        ump->b_initSDK();
        kivo::test::clock().advance(2);
        ASSERT_TRUE(fresh->completePending());
        std::vector<std::string> seen;
        std::mutex seenMutex;
        kivo::NotificationCenter::defaultCenter().removeObserver(this);
        kivo::NotificationCenter::defaultCenter().addObserver(
            this, KivoNotification_Common_Protocol_Msg, [&](const kivo::Notification& n) {
                std::lock_guard lock(seenMutex);
                seen.push_back(n.text("mainOrder").value_or(""));
            });
        std::thread consent([&] { fresh->completePending(); });
        ump->ComponentInit_Finish(kivo::Notification{});
        consent.join();
        ASSERT_EQ(seen.size(), 4u) << "round " << round;
        kivo::NotificationCenter::defaultCenter().removeObserver(this);
    }
}

TEST_F(Consent, IsPrivacyAnswersTheServicesRequirement) {
    start();
    EXPECT_EQ(send("isPrivacy")->answers().at(0).text, "0");

    service->setStoredState(kivo::UMPConsentStatus::Obtained,
                            kivo::UMPPrivacyOptionsRequirementStatus::Required);
    auto c = send("isPrivacy");
    ASSERT_EQ(c->answers().size(), 1u);
    EXPECT_TRUE(c->answers()[0].success);
    EXPECT_EQ(c->answers()[0].text, "1");
}

TEST_F(Consent, ShowPresentsThePrivacyOptionsForm) {
    start();
    service->setStoredState(kivo::UMPConsentStatus::Obtained,
                            kivo::UMPPrivacyOptionsRequirementStatus::Required);
    auto shown = send("show");
    EXPECT_TRUE(shown->answers().empty());
    kivo::test::clock().runUntilIdle();
    ASSERT_EQ(shown->answers().size(), 1u);
    EXPECT_TRUE(shown->answers()[0].success);
    EXPECT_EQ(shown->answers()[0].text, "展示成功");
    EXPECT_EQ(service->journal().names().back(), "presentPrivacyOptionsFormFromViewController");

    service->setPrivacyOptionsFormError(
        UMPError{UMPError::kDomain, UMPError::Internal, "Form failed to present."});
    auto failed = send("show");
    kivo::test::clock().runUntilIdle();
    ASSERT_EQ(failed->answers().size(), 1u);
    EXPECT_FALSE(failed->answers()[0].success);
    EXPECT_EQ(failed->answers()[0].code, 80502);
    EXPECT_EQ(failed->answers()[0].text, R"(Error Domain=UMPErrorDomain Code=1 "Form failed to present.")");
}

}  // namespace
