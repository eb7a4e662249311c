// korvan-devsim as a separate process: serve, then ctl, then SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BridgeClient.h"

extern char** environ;

namespace korvan::devsim {
namespace {

namespace fs = std::filesystem;
using testing::BridgeClient;
using testing::Bytes;
using testing::MakeFrame;

const fs::path kProgram = fs::path(KORVAN_BINARY_DIR) / "bin" / "korvan-devsim";

// A child process with its standard output on a pipe.
class Child {
  public:
    explicit Child(const std::vector<std::string>& args) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        stdout_ = out[0];
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        if (stdout_ >= 0) ::close(stdout_);
    }
    // Output until `text` shows up, the stream ends or the deadline passes.
    std::string ReadUntil(const std::string& text, int deadlineMs = 10000) {
        pollfd ready{stdout_, POLLIN, 0};
        while (output_.find(text) == std::string::npos && ::poll(&ready, 1, deadlineMs) == 1) {
            char buffer[4096];
            const ssize_t n = ::read(stdout_, buffer, sizeof buffer);
            if (n <= 0) break;
            output_.append(buffer, static_cast<std::size_t>(n));
        }
        return output_;
    }
    void Signal(int signal) { ::kill(pid_, signal); }
    int Wait() {
        int status = -1;
        if (pid_ > 0) ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int stdout_ = -1;
    std::string output_;
};

TEST(Program, ServesControlsAndCleansUpOnSigterm) {
    char pattern[] = "/tmp/dprgXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    Child server({kProgram, "serve", "--dir", dir, "--latency-ms", "0", "--devices",
                  "keyboard,mouse", "--routes", "cable,receiver"});
    ASSERT_NE(server.ReadUntil("serving").find("serving " + dir.string()), std::string::npos);

    EXPECT_TRUE(fs::exists(dir / "hid#vid_320f&pid_5088&mi_01&col04"));
    EXPECT_FALSE(fs::exists(dir / "hid#vid_320f&pid_1004&mi_01&col04")) << "pad not asked for";

    {
        Child ctl({kProgram, "ctl", "--dir", dir, "drop-link", "keyboard", "on"});
        EXPECT_EQ(ctl.ReadUntil("\n"), "ok\n");
        EXPECT_EQ(ctl.Wait(), 0);
    }
    BridgeClient receiver(dir / "hid#vid_320f&pid_5088&mi_01&col04");
    EXPECT_EQ(receiver.Exchange(MakeFrame(0xAA))->at(8), 0x00);
    {
        Child ctl({kProgram, "ctl", "--dir", dir, "plug", "toaster"});
        EXPECT_NE(ctl.ReadUntil("\n").find("error: unknown device"), std::string::npos);
        EXPECT_EQ(ctl.Wait(), 1);
    }

    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(), 0);
    EXPECT_TRUE(receiver.WaitClosed());
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

// --echo command: replies repeat the command code only, with the data and status in place and a
// checksum over what is sent.
TEST(Program, EchoCommandLeavesLengthAndOffsetOutOfTheReplies) {
    char pattern[] = "/tmp/dprgXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    {
        Child refused({kProgram, "serve", "--dir", dir, "--echo", "length"});
        EXPECT_EQ(refused.Wait(), 2);
    }
    Child server({kProgram, "serve", "--dir", dir, "--latency-ms", "0", "--devices", "keyboard",
                  "--echo", "command"});
    ASSERT_NE(server.ReadUntil("serving").find("serving " + dir.string()), std::string::npos);
    BridgeClient cable(dir / "hid#vid_320f&pid_5055&mi_01&col04");
    const auto reply = cable.Exchange(MakeFrame(0x03, 5, 2));
    ASSERT_TRUE(reply && reply->size() == 64);
    EXPECT_EQ(reply->at(3), 0x03);
    EXPECT_EQ(Bytes(reply->begin() + 4, reply->begin() + 8), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(reply->at(8), 104);  // key count, byte 5 of the device information
    unsigned sum = 0;
    for (std::size_t i = 3; i < 64; ++i) sum += reply->at(i);
    EXPECT_EQ(reply->at(1) | reply->at(2) << 8, sum & 0xFFFF);
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(), 0);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace korvan::devsim
