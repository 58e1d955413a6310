#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/config/KivoSDK_Cofing.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "core/tools/ClassRegistry.h"
#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/PropertyList.h"
#include "server/KivoSDK_Heartbeat_Mgr.h"
#include "server/KivoSDK_Server_IP.h"
#include "server/KivoSDK_Server_TimeStamp.h"
#include "tests/support/Recorders.h"
#include "tests/support/SandboxBackend.h"
#include "tests/support/TestEnvironment.h"

namespace kivo::test {

// The SDK's backend client pointed at a kivo-sandbox child: the sandbox's identities in the bundle,
// its base URL on the login and pay services, the server clock at the sandbox's pinned time and
// a known client IP (so no IP fetch is started). Handlers are registered by class name, as the
// server component does, and driven through the dispatcher.
class SandboxClient {
public:
    static constexpr int64_t kNow = 1767225600;

    SandboxClient() : sandbox_(writeConfig()) {
        sandbox_.pinTime(kNow);
        writeBundleFile("Info.plist", *writeXmlPropertyList(Json{{"CFBundleIdentifier", "com.palisk.demo"},
                                                                 {"CFBundleShortVersionString", "1.2.3"}}));
        Bundle::reload();
        KivoSDK_Cofing::reloadForTesting();
        pointAt(sandbox_.baseUrl());
        KivoSDK_Server_TimeStamp::shareInstance().set_ServerTime(kNow);
        KivoSDK_Server_IP::shareInstance().setHttpIPObj(KivoSDK_HttpIp_Model{"127.0.0.1", "Singapore", "SG"});
    }

    SandboxBackend& sandbox() { return sandbox_; }

    // Sends the login and pay services somewhere else (a closed port, say).
    static void pointAt(const std::string& baseUrl) {
        KivoSDK_Heartbeat_Mgr::shareInstance().setServerHeaderUrl(ESeviceType::loginUrl, baseUrl);
        KivoSDK_Heartbeat_Mgr::shareInstance().setServerHeaderUrl(ESeviceType::payUrl, baseUrl);
    }

    // The SDK running on the sandbox's configuration (so messages sent through the facade are
    // routed), with the order and receipt-verification handlers registered.
    void startSdkWithOrderHandlers() {
        writeBundleFile("KivoSDKConfig.plist",
                        *writeXmlPropertyList(SandboxBackend::testConfig(sandbox_.baseUrl())));
        KivoSDK_Cofing::reloadForTesting();
        ASSERT_TRUE(KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>()) ||
                    KivoSDK::ShareInstance().o_isInit());
        registerDealers({"KivoSDK_Order_Msg_order_getProduct", "KivoSDK_Order_Msg_order_getSubProduct",
                         "KivoSDK_Order_Msg_order_createOrder", "KivoSDK_Order_Msg_order_createSubOrder",
                         "KivoSDK_Order_Msg_order_verifyRestore", "KivoSDK_order_Msg_orderVerify_apple",
                         "KivoSDK_order_Msg_subOrderVerify_apple"});
        pointAt(sandbox_.baseUrl());
    }

    static nlohmann::json unordered(const Json& value) { return nlohmann::json::parse(value.dump()); }

    static void registerDealers(std::initializer_list<const char*> classNames) {
        for (const char* name : classNames) {
            auto dealer = ClassRegistry::shared().createAs<KivoSDK_MsgSubDealer_Protocol>(name);
            ASSERT_TRUE(dealer) << name << " is not a registered handler";
            KivoSDK_MsgDispather::ShareInstance().regSubDealerWithSubDealer(dealer);
        }
    }

    // Routes one request and waits for its one answer and for what follows it on the completion
    // queue (stores, SDK events).
    static RecordingCommiter::Answer deal(const std::string& mainOrder, const std::string& subOrder,
                                          const OptText& msg) {
        auto commiter = std::make_shared<RecordingCommiter>();
        KivoSDK_MsgDispather::ShareInstance().dealMsgWithMainOrder(mainOrder, subOrder, msg, commiter);
        if (!commiter->waitForAnswers(1)) {
            ADD_FAILURE() << mainOrder << "/" << subOrder << " never answered";
            return {false, -1, std::nullopt};
        }
        WorkQueue::httpCompletion().waitUntilIdle();
        auto answers = commiter->answers();
        EXPECT_EQ(answers.size(), 1u) << mainOrder << "/" << subOrder << " answered more than once";
        return answers.front();
    }

    // The caller's fields of the requests to path (the common parameters and "sign" left out), in
    // no particular order: compare them with unordered().
    nlohmann::json callerFields(const std::string& path) const {
        nlohmann::json out = nlohmann::json::array();
        for (const Json& request : sandbox_.requests(path)) {
            Json fields = request["fields"];
            for (const char* common : {"app_id", "ip", "_client_type", "ext", "timestamp", "adfrom",
                                       "adfrom2", "nation", "op_time", "sign"}) {
                fields.erase(common);
            }
            out.push_back(unordered(fields));
        }
        return out;
    }

private:
    static std::string writeConfig() {
        // The sandbox reads its identities from here; the SDK is pointed at its port afterwards.
        return writeBundleFile(
            "KivoSDKConfig.plist",
            writeXmlPropertyList(SandboxBackend::testConfig("http://127.0.0.1:1")).value_or(""));
    }

    SandboxBackend sandbox_;
};

}  // namespace kivo::test
