#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "business/KivoSDK_Bridge.h"
#include "business/KivoSDK_Mgr_AccountLogin.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "platform/foundation/Json.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestJson.h"

namespace kivo::test {

// An initialised SDK (so internal messages are routed) with the engine recorded.
class InitialisedSdk : public ::testing::Test {
protected:
    void SetUp() override {
        engine = EngineRecorder::install();
        KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
        ASSERT_TRUE(KivoSDK::ShareInstance().o_isInit());
        engine->clear();
    }
    void TearDown() override { UnityFrameworkSlot::set(nullptr); }

    // Sends a kivo request as the engine would and returns its reply object.
    std::shared_ptr<RecordingCommiter> send(const std::string& subOrder, const OptText& msg) {
        auto commiter = std::make_shared<RecordingCommiter>();
        KivoSDK::ShareInstance().receiveEngineMsg(std::string("kivo"), subOrder, msg, commiter);
        return commiter;
    }

    std::shared_ptr<EngineRecorder> engine;
};

// The request had exactly one answer: success with text, or the failure code and text.
inline void expectOneAnswer(const std::shared_ptr<RecordingCommiter>& c, bool success, int code,
                            const OptText& text) {
    auto answers = c->answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].success, success);
    if (!success) {
        EXPECT_EQ(answers[0].code, code);
    }
    EXPECT_EQ(answers[0].text, text);
}

}  // namespace kivo::test
