#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "adapters/applovin/KivoSDK_AppLovin_Cp.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "platform/applovin/AppLovinSdk.h"
#include "platform/foundation/PropertyList.h"
#include "platform/uikit/ViewHierarchy.h"
#include "tests/support/Polling.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

namespace kivo::test {

// The ads component on a fresh simulated client, an SDK key in Info.plist and a game view of
// 800x600 points to place banners over.
class MaxAdsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        client = std::make_shared<SimulatedAppLovin>();
        AppLovinService::install(client);
        writeInfo(Json{{"CFBundleIdentifier", "com.palisk.demo"}, {"AppLovinSdkKey", "sdk-key-1"}});
        window = UIWindow::makeForMainScreen();
        controller = UIViewController::make();
        controller->view()->setFrame({{0, 0}, {800, 600}});
        window->setRootViewController(controller);
        ApplicationWindows::shared().addWindow(window);
        component = std::make_shared<KivoSDK_AppLovin_Cp>();
        component->b_InitData();
    }

    void TearDown() override { ApplicationWindows::shared().removeAll(); }

    static void writeInfo(const Json& info) { writeBundleFile("Info.plist", *writeXmlPropertyList(info)); }

    std::shared_ptr<RecordingCommiter> send(const std::string& subOrder,
                                            const OptText& msg = std::string("")) {
        auto commiter = std::make_shared<RecordingCommiter>();
        KivoSDK_MsgDispather::ShareInstance().dealMsgWithMainOrder(std::string("maxAd"), subOrder, msg,
                                                                   commiter);
        return commiter;
    }
    std::shared_ptr<RecordingCommiter> send(const std::string& subOrder, const Json& args) {
        return send(subOrder, OptText(args.dump()));
    }

    // Starts the client and lets it report completion.
    void start() {
        auto c = send("init");
        run();
        ASSERT_EQ(c->answers().size(), 1u);
        ASSERT_TRUE(c->answers()[0].success);
    }

    static void run() { clock().runUntilIdle(); }

    // For events delivered on the client's own thread, which the handlers move to the main queue:
    // runs the main queue until count answers have come, at most a few seconds of real time.
    static bool runUntilAnswered(const RecordingCommiter& commiter, size_t count) {
        return eventually([&] { return commiter.answers().size() >= count; }, [] { run(); },
                          std::chrono::seconds(10));
    }

    template <class T>
    std::shared_ptr<T> handler(const std::string& subOrder) {
        auto main = KivoSDK_MsgDispather::ShareInstance().mainDealer("maxAd");
        return main ? std::dynamic_pointer_cast<T>(main->subDealer(subOrder)) : nullptr;
    }

    // The ad event answer parsed: {"status", "networkName", "revenue", "msg"}.
    static Json parsed(const RecordingCommiter::Answer& answer) {
        return Json::parse(answer.text.value_or(""), nullptr, false);
    }
    static std::string status(const RecordingCommiter::Answer& answer) {
        Json j = parsed(answer);
        return answer.success && j.is_object() ? j.value("status", "?")
                                               : "fail " + std::to_string(answer.code);
    }
    // Success statuses and failure codes, in order, such as {"0", "1", "fail 70104"}.
    static std::vector<std::string> statuses(const RecordingCommiter& commiter) {
        std::vector<std::string> out;
        for (const auto& a : commiter.answers()) out.push_back(status(a));
        return out;
    }

    size_t loadCount(const std::string& detail) const {
        size_t n = 0;
        for (const auto& c : client->calls()) n += c.name == "loadAd" && c.detail == detail;
        return n;
    }

    std::shared_ptr<SimulatedAppLovin> client;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> controller;
    std::shared_ptr<KivoSDK_AppLovin_Cp> component;
};

}  // namespace kivo::test
