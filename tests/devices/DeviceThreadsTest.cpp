#include "devices/DeviceThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "../devicelink/TestDevices.h"
#include "platform/DebugLog.h"
#include "platform/hid/DevicePath.h"

namespace korvan::devices {
namespace {

using namespace std::chrono_literals;
using platform::VirtualHidBackend;
using platform::VirtualHidDevice;

// Codes handed over by a listener, waited for without sleeping.
class CodeQueue {
  public:
    void Push(int code) {
        std::lock_guard lock(mutex_);
        codes_.push_back(code);
        cv_.notify_all();
    }
    std::optional<int> Pop() {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_for(lock, 5s, [&] { return !codes_.empty(); })) return std::nullopt;
        const int code = codes_.front();
        codes_.pop_front();
        return code;
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<int> codes_;
};

class ListenerTest : public ::testing::Test {
  protected:
    ListenerTest() { backend->Add(events); }

    static std::vector<std::uint8_t> EventReport(int code) {
        return {0x03, static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8)};
    }

    std::shared_ptr<VirtualHidBackend> backend = std::make_shared<VirtualHidBackend>();
    std::shared_ptr<VirtualHidDevice> events = std::make_shared<VirtualHidDevice>(
        platform::InterfaceName(0x320F, 0x5055, 1, 3), platform::HidAttributes{0x320F, 0x5055, 1},
        devicelink::testing::kVendorInterface);
    devicelink::HidDevice endpoint{backend};
    std::recursive_mutex lock;
    CodeQueue codes;
    platform::ScopedDebugCapture debug;
    EventListener listener{endpoint, lock, "MS 设备同步线程设定退出",
                           [this](int code) { codes.Push(code); }};
};

TEST_F(ListenerTest, HandsOverEachReportedCodeInOrder) {
    ASSERT_TRUE(listener.Open(events->Path()));
    EXPECT_TRUE(listener.IsOpen());
    for (const int code : {1025, 1026, 1028, 1300}) events->PushInput(EventReport(code));
    for (const int code : {1025, 1026, 1028, 1300}) EXPECT_EQ(codes.Pop(), code);
    EXPECT_EQ(debug.Count("接收到自动添加设备的同步信息要求  TEST"), 4u);
}

TEST_F(ListenerTest, CloseEndsAThreadBlockedInItsReadInTime) {
    ASSERT_TRUE(listener.Open(events->Path()));
    events->PushInput(EventReport(1025));
    ASSERT_EQ(codes.Pop(), 1025);  // the thread is now back in a read with no time limit
    listener.Close();
    EXPECT_FALSE(listener.IsOpen());
    EXPECT_FALSE(endpoint.IsOpen());
    EXPECT_TRUE(debug.Contains("线程退出：：对象处于激发状态\n"));
    EXPECT_FALSE(debug.Contains("超时"));
    EXPECT_TRUE(debug.Contains("MS 设备同步线程设定退出"));
}

TEST_F(ListenerTest, AnUnopenablePathStartsNoThread) {
    EXPECT_FALSE(listener.Open("virtual:hid#vid_320f&pid_9999&mi_01&col03"));
    EXPECT_FALSE(listener.IsOpen());
    listener.Close();
    EXPECT_FALSE(debug.Contains("线程退出"));
}

TEST_F(ListenerTest, AnUnplugWhileReadingWaitsForTheStopInsteadOfSpinning) {
    ASSERT_TRUE(listener.Open(events->Path()));
    events->Unplug();
    listener.Close();
    EXPECT_EQ(debug.Count("接收到自动添加设备的同步信息要求  TEST"), 0u);
    EXPECT_TRUE(debug.Contains("线程退出：：对象处于激发状态\n"));
}

TEST(LightLoop, RunsAPassAtOnceOnWakeAndEndsOnStop) {
    platform::ScopedDebugCapture debug;
    CodeQueue passes;
    std::atomic<int> count{0};
    LightLoop loop("KB灯光线程设定退出");
    // A pass that asks for an hour's pause: only Wake or Stop can end the wait.
    loop.Start([&] {
        passes.Push(++count);
        return std::chrono::milliseconds(std::chrono::hours(1));
    });
    EXPECT_EQ(passes.Pop(), 1);
    loop.Wake();
    EXPECT_EQ(passes.Pop(), 2);
    EXPECT_EQ(loop.Stop(), platform::WorkerThread::StopResult::Ended);
    EXPECT_FALSE(loop.Running());
    EXPECT_TRUE(debug.Contains("KB灯光线程设定退出"));
    EXPECT_EQ(loop.Stop(), platform::WorkerThread::StopResult::NotRunning);
}

TEST(LightLoop, ARestartReplacesTheRunningPass) {
    CodeQueue passes;
    LightLoop loop("MS灯光线程设定退出");
    loop.Start([&] {
        passes.Push(1);
        return std::chrono::milliseconds(std::chrono::hours(1));
    });
    EXPECT_EQ(passes.Pop(), 1);
    loop.Start([&] {
        passes.Push(2);
        return std::chrono::milliseconds(std::chrono::hours(1));
    });
    EXPECT_EQ(passes.Pop(), 2);
}

}  // namespace
}  // namespace korvan::devices
