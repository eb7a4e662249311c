// korvanctl's own endpoint on the bus, and a program that goes away while a command waits.
#include <gmock/gmock.h>

#include <mutex>

#include "CtlSession.h"
#include "ctl/ControlProtocol.h"
#include "platform/Event.h"
#include "platform/ipc/MessageBus.h"

namespace korvan::e2e {
namespace {

using devsim::DeviceKind;
using namespace std::chrono_literals;

// A control endpoint that takes requests and never answers, in place of the program.
class SilentProgram {
  public:
    explicit SilentProgram(const std::filesystem::path& bus)
        : endpoint_(platform::BusEndpoint::Open(
              bus, std::string(ctl::kControlEndpoint), [this](platform::BusMessage message) {
                  std::lock_guard guard(lock_);
                  payload_.assign(message.data.begin(), message.data.end());
                  asked_.Set();
              })) {}
    bool Listens() const { return endpoint_ != nullptr; }
    // The endpoint of the korvanctl that asked, once a request has come.
    std::optional<std::string> WaitForRequest(std::chrono::milliseconds deadline) {
        if (!asked_.Wait(deadline)) return std::nullopt;
        std::lock_guard guard(lock_);
        const auto request = ctl::DecodeRequest(payload_);
        if (!request) return std::nullopt;
        return request->replyTo;
    }

  private:
    std::mutex lock_;
    std::string payload_;
    platform::Event asked_{platform::ResetMode::Manual};
    std::unique_ptr<platform::BusEndpoint> endpoint_;
};

TEST(CtlEndpointTest, KorvanctlEndedBySignalLeavesNoEndpointBehind) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        TestHome home;
        const std::filesystem::path bus = home.Root() / "run" / "korvan-k7";
        SilentProgram program(bus);
        ASSERT_TRUE(program.Listens());
        ProgramProcess ctl(kCtlProgram, home, {"list"});
        ASSERT_TRUE(ctl.Started());
        const std::optional<std::string> asking = program.WaitForRequest(20s);
        ASSERT_TRUE(asking) << signal;
        const std::filesystem::path socket = platform::BusSocketPath(bus, *asking);
        ASSERT_TRUE(std::filesystem::exists(socket)) << signal;
        ctl.Signal(signal);
        ctl.WaitForExit(20s);
        EXPECT_EQ(ctl.EndSignal(), signal);
        EXPECT_FALSE(std::filesystem::exists(socket)) << signal;
    }
}

TEST_F(CtlTest, ACommandEndsAtOnceWhenTheProgramEndsUnderIt) {
    Start({DeviceKind::Keyboard});
    // The keyboard answers nothing from now on: the key's write waits for it.
    devsim::Fault silent;
    silent.kind = devsim::FaultKind::NoReply;
    silent.device = DeviceKind::Keyboard;
    silent.count = 0;
    sim.InjectFault(silent);
    ProgramProcess ctl(kCtlProgram, home, {"key", "set", "B", "key", "Esc"});
    ASSERT_TRUE(ctl.Started());
    ASSERT_TRUE(program->WaitForLine("ctl: key set", kDeadline));
    program.reset();  // killed at once
    // Far sooner than the two minutes korvanctl gives a command.
    EXPECT_EQ(ctl.WaitForExit(10s), 3) << ::testing::PrintToString(ctl.Lines());
    EXPECT_TRUE(ctl.Saw("korvanctl: the program ended while the command ran"))
        << ::testing::PrintToString(ctl.Lines());
}

}  // namespace
}  // namespace korvan::e2e
