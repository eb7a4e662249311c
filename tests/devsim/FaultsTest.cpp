/*
 * Covers two parts of fault injection. FaultPlan matches faults by command, device and route,
 * honours skip and count (count 0 means unlimited), and is emptied by Clear. AnswerWithFault
 * shapes replies: some faults keep the device handler from running, and each shape changes the
 * frame the host reads in its own way. Requests are built with the test client's own MakeFrame.
 */
#include "devsim/Faults.h"

#include <gtest/gtest.h>

#include "BridgeClient.h"

namespace korvan::devsim {
namespace {

using testing::MakeFrame;

TEST(FaultPlan, SkipsCountsAndFiltersMatchingFrames) {
    FaultPlan plan;
    // With skip 2 and count 2, the first two matching frames pass, the next two are refused, and
    // after that the fault is spent.
    plan.Add(Fault{.kind = FaultKind::Refuse, .command = 0x06, .skip = 2, .count = 2});
    const auto take = [&](std::uint8_t command) {
        return plan.Take(DeviceKind::Keyboard, Route::Cable, command).has_value();
    };
    // A frame with another command neither uses up the skip nor triggers the fault.
    EXPECT_FALSE(take(0x05));  // other command: not counted
    EXPECT_FALSE(take(0x06));
    EXPECT_FALSE(take(0x06));
    EXPECT_TRUE(take(0x06));
    EXPECT_TRUE(take(0x06));
    EXPECT_FALSE(take(0x06));
    // A spent fault is removed from the plan.
    EXPECT_TRUE(plan.Empty());
}

TEST(FaultPlan, DeviceAndRouteFiltersAndUnlimitedCount) {
    FaultPlan plan;
    plan.Add(Fault{.kind = FaultKind::NoReply,
                   .device = DeviceKind::Mouse,
                   .route = Route::Receiver,
                   .count = 0});
    EXPECT_FALSE(plan.Take(DeviceKind::Keyboard, Route::Receiver, 1));
    EXPECT_FALSE(plan.Take(DeviceKind::Mouse, Route::Cable, 1));
    // A count of 0 means unlimited: the fault keeps firing for every matching frame.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(plan.Take(DeviceKind::Mouse, Route::Receiver, 1));
    plan.Clear();
    EXPECT_FALSE(plan.Take(DeviceKind::Mouse, Route::Receiver, 1));
}

struct ShapeCase {
    FaultKind kind;
    bool deviceRuns;
    bool replies;
};

class FaultShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(FaultShapes, DecideWhetherTheDeviceRunsAndWhatTheHostReads) {
    const auto c = GetParam();
    const RequestFrame request(MakeFrame(0x05, 0, 4));
    bool ran = false;
    // The lambda stands in for the device handler, and ran records whether the fault let it run.
    const auto reply = AnswerWithFault(Fault{.kind = c.kind, .refusalStatus = 0xFE}, request, [&] {
        ran = true;
        return ReplyFrame(request).Finish();
    });
    EXPECT_EQ(ran, c.deviceRuns);
    ASSERT_EQ(reply.has_value(), c.replies);
    if (!reply) return;
    // Whatever the fault, byte 0 keeps report id 0x04.
    EXPECT_EQ((*reply)[0], 0x04) << "report id stays";
    switch (c.kind) {
        case FaultKind::Refuse:
            // A refusal echoes the command at byte 3 and puts the chosen status at byte 7.
            EXPECT_EQ((*reply)[3], 0x05);
            EXPECT_EQ((*reply)[7], 0xFE);
            break;
        case FaultKind::Unreachable:
            EXPECT_EQ((*reply)[3], 0xAA);
            break;
        case FaultKind::Short:
            // A short reply is cut to its 8-byte header.
            EXPECT_EQ(reply->size(), 8u);
            break;
        case FaultKind::Garbled:
        case FaultKind::WrongEcho:
            // Garbled and wrong-echo replies keep the full 64 bytes, but byte 3 matches neither
            // the command nor the unreachable code.
            ASSERT_EQ(reply->size(), 64u);
            EXPECT_NE((*reply)[3], 0x05);
            EXPECT_NE((*reply)[3], 0xAA);
            break;
        case FaultKind::NoReply:
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(All, FaultShapes,
                         ::testing::Values(ShapeCase{FaultKind::Refuse, false, true},
                                           ShapeCase{FaultKind::Unreachable, false, true},
                                           ShapeCase{FaultKind::NoReply, true, false},
                                           ShapeCase{FaultKind::Garbled, true, true},
                                           ShapeCase{FaultKind::Short, true, true},
                                           ShapeCase{FaultKind::WrongEcho, true, true}));

TEST(FaultShapes, WrongEchoNeverLandsOnTheUnreachableCode) {
    // Command 0xA9 sits right next to the unreachable code 0xAA, so a wrong echo has to avoid both
    // values.
    const RequestFrame request(MakeFrame(0xA9));
    const auto reply = AnswerWithFault(Fault{.kind = FaultKind::WrongEcho}, request,
                                       [&] { return ReplyFrame(request).Finish(); });
    EXPECT_NE((*reply)[3], 0xAA);
    EXPECT_NE((*reply)[3], 0xA9);
}

}  // namespace
}  // namespace korvan::devsim
