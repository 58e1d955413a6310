/*
 * Provides the common ground for the Facebook adapter tests: a simulated client in place of the
 * real one, a window to present over, and helpers that write settings, start the processor and
 * send messages. A test calls start() if it needs an initialised processor, passes a message to
 * send(), and gets back the reply object that the handler writes to. It then checks that object
 * with expectAnswer() and the client's side with details(), which reads the journal of the client
 * created in SetUp().
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "adapters/facebook/KivoSDK_Facebook_Processor.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "core/tools/ClassRegistry.h"
#include "platform/facebook/FacebookClient.h"
#include "platform/foundation/PropertyList.h"
#include "platform/uikit/UIApplication.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

namespace kivo::test {

// A held simulated client, the five handlers, and a window to present over.
class FacebookFixture : public ::testing::Test {
protected:
    void SetUp() override {
        client = std::make_shared<SimulatedFacebookClient>();
        FacebookClient::install(client);
        auto window = UIWindow::make();
        // The root controller gives share dialogs a current view controller to be presented from.
        window->setRootViewController(UIViewController::make());
        ApplicationWindows::shared().addWindow(window);
    }

    // The window list is shared between tests, so a window left behind would still be there for
    // the next one.
    void TearDown() override { ApplicationWindows::shared().removeAll(); }

    // The list is written whole, so a setting left out of info is really absent for the test.
    static void writeInfo(const Json& info) { writeBundleFile("Info.plist", *writeXmlPropertyList(info)); }

    static Notification launchNotification() {
        return Notification{
            UIApplicationDidFinishLaunchingNotification, &UIApplication::sharedApplication(), {}};
    }

    // Starts the client with both settings present.
    void start() {
        writeInfo({{"CFBundleIdentifier", "com.palisk.test"},
                   {"FacebookAppID", "1234567890"},
                   {"FacebookClientToken", "client-token"}});
        KivoSDK_Facebook_Processor::initFacebookSDK(launchNotification(), nullptr, nullptr);
        // An assertion in a helper leaves only the helper: after a failure here the calling test
        // still goes on.
        ASSERT_TRUE(KivoSDK_Facebook_Processor::isInitialised());
    }

    std::shared_ptr<RecordingCommiter> send(const std::string& subOrder, const OptText& msg) {
        // Handlers are found by class name. The login handler has its own prefix; for the others
        // the order is appended, so shareLink gives KivoSDK_Facebook_Msg_facebook_shareLink. A
        // renamed handler class needs the same change here.
        const std::string className = subOrder == "userInfo" ? "KivoSDK_FacebookLogin_Msg_facebook_userInfo"
                                                             : "KivoSDK_Facebook_Msg_facebook_" + subOrder;
        auto dealer = ClassRegistry::shared().createAs<KivoSDK_MsgSubDealer_Protocol>(className);
        auto commiter = std::make_shared<RecordingCommiter>();
        if (!dealer) {
            // The failure is recorded but an empty reply object is still returned, so callers can
            // use the pointer without a null check.
            ADD_FAILURE() << "no handler " << className;
            return commiter;
        }
        dealer->p_dealMsgWithSubOrder(subOrder, msg, commiter);
        return commiter;
    }

    std::shared_ptr<RecordingCommiter> send(const std::string& subOrder, const Json& args) {
        // Always sends well-formed JSON. Broken text, or no message at all, has to go through the
        // OptText overload.
        return send(subOrder, OptText(args.dump()));
    }

    // The journal entries of one call, as their details.
    std::vector<std::string> details(const std::string& name) const {
        std::vector<std::string> out;
        // Journal order is kept, so the index of an entry matches the order of the calls with that
        // name.
        for (const auto& call : client->journal().calls())
            if (call.name == name) out.push_back(call.detail);
        return out;
    }

    // Keeps pointing to this client even when a test installs another, so the journal and the hold
    // always belong to this one.
    std::shared_ptr<SimulatedFacebookClient> client;
};

// The one answer of a reply object.
inline void expectAnswer(const std::shared_ptr<RecordingCommiter>& c, int code, const std::string& text) {
    // Code 0 stands for success, so the success flag is derived from it and cannot disagree with
    // the code.
    expectOnlyAnswer(*c, code == 0, code, text);
}

}  // namespace kivo::test
