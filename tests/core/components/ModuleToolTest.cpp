/*
 * Checks that KivoSDK_ModuleTool turns a list of class names into message handlers registered with
 * the dispatcher. Classes are looked up in a registry owned by the fixture, and the bundle's
 * Info.plist must supply an executable name as text before a lookup can succeed. Console lines
 * show why a name was refused; sending a message through KivoSDK_MsgDispather shows that a handler
 * was really installed.
 */
#include <gtest/gtest.h>

#include "core/components/KivoSDK_ModuleTool.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "platform/foundation/AppEnvironment.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

using kivo::OptText;
using kivo::test::ConsoleCapture;

namespace {

// Answers with the message it received, so one round trip proves that the registration worked.
class ModuleEchoDealer : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(ModuleEchoDealer, KivoSDK_MsgSubDealer_Protocol)
    std::string p_getMainOrderStr() override { return "module"; }
    std::string p_getSubOrderStr() override { return "echo"; }
    void p_dealMsgWithSubOrder(const OptText&, const OptText& msg, const kivo::CommiterPtr& c) override {
        c->commitCallbackMsg(msg);
    }
};

// Can be found by name but is not a message handler, which leads to the second kind of refusal.
class ModulePlainObject : public virtual kivo::Object {
    KIVO_DECLARE_CLASS(ModulePlainObject, kivo::Object)
};

// The entries go into the plist unescaped, so they must be well-formed key and value elements. The
// reload makes the bundle pick up the new file.
void writeInfoPlist(const std::string& entries) {
    kivo::test::writeBundleFile("Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>)" + entries + "</dict></plist>");
    kivo::Bundle::reload();
}

class ModuleTool : public ::testing::Test {
protected:
    void SetUp() override {
        kivo::ClassRegistration<ModuleEchoDealer>{registry};
        kivo::ClassRegistration<ModulePlainObject>{registry};
    }
    kivo::ClassRegistry registry;
};

TEST_F(ModuleTool, EmptyListSucceeds) {
    EXPECT_TRUE(KivoSDK_ModuleTool::registerModuleDealers({}, registry));
}

TEST_F(ModuleTool, WithoutExecutableNameNothingIsRegistered) {
    // The name is missing in the first case and present with the wrong type, an integer, in the
    // second; both must be refused alike.
    struct Case {
        std::string plistEntries;
    } cases[] = {{""}, {"<key>CFBundleExecutable</key><integer>7</integer>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plistEntries);
        writeInfoPlist(c.plistEntries);
        ConsoleCapture console;
        EXPECT_FALSE(
            KivoSDK_ModuleTool::registerModuleDealers({"ModuleEchoDealer", "ModuleEchoDealer"}, registry));
        // One line for each requested name: the check is repeated per name and does not end the
        // run at the first failure.
        EXPECT_EQ(console.lines(), (std::vector<std::string>{"没有获取到命名空间", "没有获取到命名空间"}));
    }
    EXPECT_EQ(KivoSDK_MsgDispather::ShareInstance().mainDealer("module"), nullptr);
}

TEST_F(ModuleTool, RegistersTheHandlersItFindsAndReportsTheRest) {
    writeInfoPlist("<key>CFBundleExecutable</key><string>Demo</string>");
    ConsoleCapture console;
    // The valid name stands last on purpose: two refusals make the result false but must not keep
    // it from being registered.
    EXPECT_FALSE(KivoSDK_ModuleTool::registerModuleDealers(
        {"NoSuchDealer", "ModulePlainObject", "ModuleEchoDealer"}, registry));
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{"没有获取到字符串对应的Class", "没有获取对应控制器的类型"}));

    auto commiter = std::make_shared<kivo::test::RecordingCommiter>();
    KivoSDK_MsgDispather::ShareInstance().dealMsgWithMainOrder(std::string("module"), std::string("echo"),
                                                               std::string("hi"), commiter);
    ASSERT_EQ(commiter->answers().size(), 1u);
    EXPECT_EQ(commiter->answers()[0].text, OptText("hi"));

    // Naming an already registered handler again still succeeds.
    EXPECT_TRUE(KivoSDK_ModuleTool::registerModuleDealers({"ModuleEchoDealer"}, registry));
}

}  // namespace
