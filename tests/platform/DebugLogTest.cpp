#include "platform/DebugLog.h"

#include <gtest/gtest.h>

using namespace korvan::platform;

TEST(DebugLog, SilentWithoutSinkAndCapturedWithOne) {
    EXPECT_FALSE(DebugEnabled());
    DebugOutput("lost");
    {
        ScopedDebugCapture capture;
        EXPECT_TRUE(DebugEnabled());
        DebugOutput("命令");
        DebugOutputF("软件标示：%d", 49321);
        EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"命令", "软件标示：49321"}));
        EXPECT_EQ(capture.Count("命令"), 1u);
    }
    EXPECT_FALSE(DebugEnabled());
}
