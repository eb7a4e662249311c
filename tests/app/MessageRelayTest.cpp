/*
 * Checks the relay that carries named messages from a shared bus folder into a window's message
 * queue. Each test gets its own folder in the temp directory, named by process id, and a window
 * registered on a virtual message loop. The window's target records every message it is handed.
 * Send writes one message to the bus under the same channel name the endpoint is opened on.
 * Delivery is asynchronous, so the test waits on the loop, then compares what arrived, in order,
 * with the local numbers the names register to.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include "app/AppMessages.h"
#include "app/MessageRelay.h"
#include "skin/MessageLoop.h"

namespace korvan::app {
namespace {

using ::testing::ElementsAre;

struct Received {
    skin::UINT message;
    skin::WPARAM wParam;
    skin::LPARAM lParam;
    friend bool operator==(const Received&, const Received&) = default;
};

class RecordingTarget : public skin::IMessageTarget {
  public:
    skin::LRESULT HandleMessage(skin::UINT uMsg, skin::WPARAM wParam,
                                skin::LPARAM lParam) override {
        received.push_back({uMsg, wParam, lParam});
        return 0;
    }
    std::vector<Received> received;
};

class MessageRelayTest : public ::testing::Test {
  protected:
    MessageRelayTest() {
        folder = std::filesystem::temp_directory_path() /
                 ("korvan-relay-test-" + std::to_string(::getpid()));
        // Removing first clears anything an earlier run with the same process id left behind.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        window = loop.RegisterWindow(&target);
    }
    ~MessageRelayTest() override { std::filesystem::remove_all(folder); }

    void Send(std::string name, std::uint64_t w, std::int64_t l) {
        ASSERT_TRUE(platform::SendBusMessage(folder, "KORVAN K7", {std::move(name), w, l, {}}));
    }

    std::filesystem::path folder;
    skin::VirtualMessageLoop loop;
    RecordingTarget target;
    skin::WindowHandle window = 0;
};

TEST_F(MessageRelayTest, AcceptedMessagesReachTheWindowUnderTheirLocalNumbers) {
    auto endpoint = OpenRelayEndpoint(folder, "KORVAN K7", loop, window);
    ASSERT_NE(endpoint, nullptr);
    // Unknown names and our own outgoing broadcast never reach the window.
    Send("{4695579F-999A-41d4-9FAF-EFFCE93EBF99}", 1, 1);
    Send(std::string(kLightControlChangedMessage), 1, 0);
    Send(std::string(kSetLightControlMessage), 1, 0);
    Send("Game_Start", 0, 12);
    Send(std::string(kProductMessage), 0, 1);
    const std::size_t expected = 3;
    // At most 50 waits of 200 ms, about ten seconds, ending as soon as the three accepted messages
    // are in.
    for (int i = 0; i < 50 && target.received.size() < expected; ++i) {
        loop.WaitForPosted(std::chrono::milliseconds(200));
    }
    const AppMessageIds ids = RegisterAppMessages();
    // ElementsAre fixes both count and order, so an extra delivery of a refused name fails here.
    EXPECT_THAT(target.received,
                ElementsAre(Received{ids.setLightControl, 1, 0},
                            Received{skin::RegisterWindowMessage("Game_Start"), 0, 12},
                            Received{ids.product, 0, 1}));
}

TEST_F(MessageRelayTest, TheAudioMessageNameEndsInE19) {
    // A look-alike in the EBF series is a different message.
    EXPECT_TRUE(IsAcceptedFromOutside("{4695579F-999A-41d4-9FAF-EFFCE93EBE19}"));
    EXPECT_FALSE(IsAcceptedFromOutside("{4695579F-999A-41d4-9FAF-EFFCE93EBF19}"));
    EXPECT_NE(skin::RegisterWindowMessage(kAudioCaptureMessage),
              skin::RegisterWindowMessage("{4695579F-999A-41d4-9FAF-EFFCE93EBF19}"));
}

}  // namespace
}  // namespace korvan::app
