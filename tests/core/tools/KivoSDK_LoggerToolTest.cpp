/*
 * Checks that the logger writes only between switching on and switching off, and that it puts a
 * fixed prefix before the text.
 */
#include "core/tools/KivoSDK_LoggerTool.h"

#include <gtest/gtest.h>

#include "tests/support/Recorders.h"

namespace {

TEST(LoggerTool, WritesOnlyWhileSwitchedOn) {
    kivo::test::ConsoleCapture console;
    KivoSDK_LoggerTool::logWithFormat("before");  // the switch starts off
    KivoSDK_LoggerTool::setLogEnable(true);
    // The trailing percent sign must come out unchanged.
    KivoSDK_LoggerTool::logWithFormat("登录成功 100%");
    KivoSDK_LoggerTool::setLogEnable(false);
    KivoSDK_LoggerTool::logWithFormat("after");
    EXPECT_EQ(console.lines(), std::vector<std::string>{"【KivoSDK_IOS】 登录成功 100%"});
}

}  // namespace
