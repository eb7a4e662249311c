#include "platform/ipc/MessageBus.h"
#include "platform/ipc/SingleInstance.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/Event.h"

using namespace korvan::platform;
using namespace std::chrono_literals;

namespace {

class BusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/korvan-bus-XXXXXX";
        folder_ = ::mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Collects messages from the endpoint's thread; `arrived` fires on each.
    struct Inbox {
        std::mutex mutex;
        std::vector<BusMessage> messages;
        Event arrived;
        BusEndpoint::Handler Handler() {
            return [this](BusMessage m) {
                {
                    std::lock_guard lock(mutex);
                    messages.push_back(std::move(m));
                }
                arrived.Set();
            };
        }
    };

    // A socket bound under `name` that never reads; closing it leaves its file behind, as a
    // process that ended without cleaning up does.
    struct RawSocket {
        int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        RawSocket(const std::filesystem::path& folder, const std::string& name) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, BusSocketPath(folder, name).c_str());
            bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        }
        ~RawSocket() { Close(); }
        void Close() {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
        bool bound = false;
    };

    std::filesystem::path folder_;
};

TEST(BusMessageCodec, RoundTripsAndRefusesMalformedDatagrams) {
    const BusMessage message{"{4695579F-999A-41d4-9FAF-EFFCE93EBE19}", 7, -3, {1, 2, 3}};
    const auto bytes = EncodeBusMessage(message);
    EXPECT_EQ(DecodeBusMessage(bytes.data(), bytes.size()), message);
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, bytes.size() - 1})
        EXPECT_FALSE(DecodeBusMessage(bytes.data(), cut)) << cut;
    auto padded = bytes;
    padded.push_back(0);
    EXPECT_FALSE(DecodeBusMessage(padded.data(), padded.size()));
}

TEST_F(BusTest, SendReachesTheNamedEndpointAndBroadcastReachesAllButTheSender) {
    Inbox main, updater;
    auto mainEndpoint = BusEndpoint::Open(folder_, "KORVAN K7", main.Handler());
    auto updaterEndpoint = BusEndpoint::Open(folder_, "updater", updater.Handler());
    ASSERT_TRUE(mainEndpoint && updaterEndpoint);

    ASSERT_TRUE(SendBusMessage(folder_, "KORVAN K7", {"KORVAN K7", 0, 1, {}}));
    ASSERT_TRUE(main.arrived.Wait(5000ms));
    EXPECT_EQ(main.messages.at(0), (BusMessage{"KORVAN K7", 0, 1, {}}));

    EXPECT_EQ(BroadcastBusMessage(folder_, {"lighting", 1, 0, {}}, "KORVAN K7"), 1);
    ASSERT_TRUE(updater.arrived.Wait(5000ms));
    EXPECT_EQ(updater.messages.at(0).name, "lighting");
    EXPECT_FALSE(main.arrived.Wait(0ms));

    EXPECT_FALSE(SendBusMessage(folder_, "nobody", {"x", 0, 0, {}}));
}

TEST_F(BusTest, EndpointRemovesItsSocketWhenClosed) {
    Inbox inbox;
    std::filesystem::path socket;
    {
        auto endpoint = BusEndpoint::Open(folder_, "audio", inbox.Handler());
        ASSERT_TRUE(endpoint);
        socket = endpoint->SocketPath();
        EXPECT_TRUE(std::filesystem::exists(socket));
    }
    EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST_F(BusTest, GarbageDatagramsAreDropped) {
    Inbox inbox;
    auto endpoint = BusEndpoint::Open(folder_, "main", inbox.Handler());
    ASSERT_TRUE(endpoint);
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, endpoint->SocketPath().c_str());
    const char junk[] = "\xff\xff not a message";
    ::sendto(fd, junk, sizeof junk, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::close(fd);
    ASSERT_TRUE(SendBusMessage(folder_, "main", {"after", 0, 0, {}}));
    ASSERT_TRUE(inbox.arrived.Wait(5000ms));
    std::lock_guard lock(inbox.mutex);
    ASSERT_EQ(inbox.messages.size(), 1u);
    EXPECT_EQ(inbox.messages[0].name, "after");
}

TEST_F(BusTest, ASendToAReceiverThatNeverReadsFindsItFullInsteadOfWaiting) {
    RawSocket stuck(folder_, "korvanctl-1");
    ASSERT_TRUE(stuck.bound);
    // Far more than its queue holds: each send returns at once.
    int delivered = 0;
    BusDelivery last = BusDelivery::Delivered;
    for (int i = 0; i < 2000 && last == BusDelivery::Delivered; ++i) {
        last = DeliverBusMessage(folder_, "korvanctl-1", {"korvanctl event", 0, 0, {1, 2, 3}});
        if (last == BusDelivery::Delivered) ++delivered;
    }
    EXPECT_EQ(last, BusDelivery::Full);
    EXPECT_GT(delivered, 0);
    EXPECT_FALSE(SendBusMessage(folder_, "korvanctl-1", {"x", 0, 0, {}}));
    EXPECT_EQ(BroadcastBusMessage(folder_, {"x", 0, 0, {}}), 0);
    EXPECT_TRUE(std::filesystem::exists(BusSocketPath(folder_, "korvanctl-1")));
    stuck.Close();
    EXPECT_EQ(DeliverBusMessage(folder_, "korvanctl-1", {"x", 0, 0, {}}), BusDelivery::Gone);
    EXPECT_EQ(DeliverBusMessage(folder_, "nobody", {"x", 0, 0, {}}), BusDelivery::Gone);
}

TEST_F(BusTest, AnEndpointInUseIsNotTakenOverButOneLeftByAnEndedProcessIs) {
    Inbox first;
    auto endpoint = BusEndpoint::Open(folder_, "KORVAN K7 control", first.Handler());
    ASSERT_TRUE(endpoint);
    EXPECT_TRUE(BusEndpointAnswers(folder_, "KORVAN K7 control"));
    Inbox second;
    EXPECT_FALSE(BusEndpoint::Open(folder_, "KORVAN K7 control", second.Handler()));
    // The first still gets its messages.
    ASSERT_TRUE(SendBusMessage(folder_, "KORVAN K7 control", {"still mine", 0, 0, {}}));
    ASSERT_TRUE(first.arrived.Wait(5000ms));

    RawSocket ended(folder_, "korvanctl-7");
    ASSERT_TRUE(ended.bound);
    EXPECT_FALSE(BusEndpoint::Open(folder_, "korvanctl-7", second.Handler()));
    ended.Close();
    EXPECT_TRUE(std::filesystem::exists(BusSocketPath(folder_, "korvanctl-7")));
    EXPECT_FALSE(BusEndpointAnswers(folder_, "korvanctl-7"));
    auto reopened = BusEndpoint::Open(folder_, "korvanctl-7", second.Handler());
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(SendBusMessage(folder_, "korvanctl-7", {"new owner", 0, 0, {}}));
    ASSERT_TRUE(second.arrived.Wait(5000ms));
    EXPECT_FALSE(BusEndpointAnswers(folder_, "nobody"));
}

TEST_F(BusTest, ABroadcastRemovesTheEndpointsOfEndedProcessesOnly) {
    Inbox live;
    auto endpoint = BusEndpoint::Open(folder_, "updater", live.Handler());
    ASSERT_TRUE(endpoint);
    RawSocket stuck(folder_, "korvanctl-3");  // alive, but reads nothing
    {
        RawSocket ended(folder_, "korvanctl-4");
        ASSERT_TRUE(ended.bound && stuck.bound);
    }
    std::ofstream(folder_ / "KORVAN K7.lock") << "";
    EXPECT_EQ(BroadcastBusMessage(folder_, {"lighting", 1, 0, {}}), 2);
    EXPECT_FALSE(std::filesystem::exists(BusSocketPath(folder_, "korvanctl-4")));
    EXPECT_TRUE(std::filesystem::exists(BusSocketPath(folder_, "korvanctl-3")));
    EXPECT_TRUE(std::filesystem::exists(BusSocketPath(folder_, "updater")));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "KORVAN K7.lock"));
    ASSERT_TRUE(live.arrived.Wait(5000ms));
}

TEST_F(BusTest, OnlyOneInstanceHoldsTheLockUntilItIsReleased) {
    auto first = SingleInstanceLock::TryAcquire(folder_, "KORVAN K7");
    ASSERT_TRUE(first);
    const auto second = SingleInstanceLock::Acquire(folder_, "KORVAN K7");
    EXPECT_FALSE(second.lock);
    EXPECT_TRUE(second.heldElsewhere);
    first.reset();
    EXPECT_TRUE(SingleInstanceLock::TryAcquire(folder_, "KORVAN K7"));
}

TEST_F(BusTest, AnUnusableLockFolderIsNotMistakenForAnotherInstance) {
    const auto attempt = SingleInstanceLock::Acquire(folder_ / "missing" / "deeper", "KORVAN K7");
    EXPECT_FALSE(attempt.lock);
    EXPECT_FALSE(attempt.heldElsewhere);
}

}  // namespace
