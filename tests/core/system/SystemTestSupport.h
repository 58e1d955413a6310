#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "platform/unity/UnityFramework.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

namespace kivo::test {

inline constexpr const char* kSystemTestBundleId = "com.palisk.systest";
inline constexpr const char* kSystemTestAppVersion = "3.4.5";

// The SDK started over a bundle with an identifier and a version, with an engine recorder.
class SystemMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeBundleFile("Info.plist", std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>)") + kSystemTestBundleId +
                                          R"(</string>
<key>CFBundleShortVersionString</key><string>)" +
                                          kSystemTestAppVersion + R"(</string>
</dict></plist>
)");
        engine = EngineRecorder::install();
        ASSERT_TRUE(KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>()));
        clock().runUntilIdle();
        engine->clear();
    }
    void TearDown() override { UnityFrameworkSlot::set(nullptr); }

    // Routes one request as the engine bridge does, with a reply object that records.
    static std::shared_ptr<RecordingCommiter> send(const std::string& mainOrder, const std::string& subOrder,
                                                   const OptText& msg) {
        auto commiter = std::make_shared<RecordingCommiter>();
        KivoSDK_MsgDispather::ShareInstance().dealMsgWithMainOrder(mainOrder, subOrder, msg, commiter);
        return commiter;
    }

    std::shared_ptr<EngineRecorder> engine;
};

}  // namespace kivo::test
