#pragma once
// korvanctl against the real program and the simulator: a fixture that plugs the simulated
// devices, starts the program in a private home and runs korvanctl there as a user would, with
// its exit status, output and (with --json) its answer.
#include <gtest/gtest.h>
#include <json/reader.h>

#include <initializer_list>
#include <memory>

#include "ProgramProcess.h"
#include "devsim/Simulator.h"

namespace korvan::e2e {

struct CtlResult {
    int exit = -1;  // -1: it did not end in time
    std::string out;
    std::string err;
    Json::Value json;  // the answer, when the output was JSON
};

inline const std::filesystem::path kCtlProgram =
    std::filesystem::path(KORVAN_BINARY_DIR) / "bin/korvanctl";
inline const std::filesystem::path kK7Program =
    std::filesystem::path(KORVAN_BINARY_DIR) / "bin/korvan-k7";

// Runs korvanctl with `args` in the environment of `home`. The output of `program`, when given,
// is taken meanwhile: the program must not block on a full pipe while it answers.
inline CtlResult RunCtl(const TestHome& home, const std::vector<std::string>& args,
                        std::chrono::milliseconds deadline = std::chrono::seconds(60),
                        ProgramProcess* program = nullptr) {
    CtlResult result;
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return result;
    if (::pipe2(err, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<std::string> env = home.Environment();
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = kCtlProgram.string();
    std::vector<std::string> words = args;
    std::vector<char*> argv{path.data()};
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const bool spawned =
        posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    const auto end = std::chrono::steady_clock::now() + deadline;
    pollfd fds[3] = {
        {out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {program ? program->OutputFd() : -1, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = spawned ? 2 : 0;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (::poll(fds, 3, static_cast<int>(left.count())) <= 0) continue;
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLIN | POLLHUP))) {
            program->Drain();
            if (fds[2].revents & POLLHUP) fds[2].fd = -1;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                fds[i].fd = -1;
                --open;
            } else {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    ::close(out[0]);
    ::close(err[0]);
    if (spawned) {
        if (open > 0) ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (open == 0 && WIFEXITED(status)) result.exit = WEXITSTATUS(status);
    }
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    if (!result.out.empty() &&
        reader->parse(result.out.data(), result.out.data() + result.out.size(), &parsed, &errors))
        result.json = parsed;
    return result;
}

// The simulator with the devices a test plugs, the program, and korvanctl beside them.
class CtlTest : public ::testing::Test {
  protected:
    static constexpr auto kDeadline = std::chrono::seconds(20);

    void SetUp() override {
        const std::filesystem::path bridge = home.Root() / "run" / "devsim";
        std::string error;
        ASSERT_TRUE(sim.Start({bridge, std::chrono::milliseconds(1), false, echo}, &error))
            << error;
        home.Set("KORVAN_DEVSIM", "1");
        home.Set("KORVAN_DEVSIM_DIR", bridge.string());
    }
    void TearDown() override {
        if (program) {
            program->Signal(SIGTERM);
            EXPECT_EQ(program->WaitForExit(kDeadline), 0);
        }
        sim.Stop();
    }

    // Plugs `devices` by cable and starts the program; returns when each device's tab is shown
    // and has been read, and korvanctl is heard.
    void Start(std::initializer_list<devsim::DeviceKind> devices) {
        for (const devsim::DeviceKind device : devices)
            ASSERT_TRUE(sim.Plug(device, devsim::Route::Cable));
        program.emplace(kK7Program, home);
        ASSERT_TRUE(program->Started());
        ASSERT_TRUE(program->WaitForLine("app: korvanctl endpoint ready", kDeadline))
            << ::testing::PrintToString(program->Lines());
        for (const devsim::DeviceKind device : devices)
            ASSERT_TRUE(program->WaitForLine(ShownLine(device), kDeadline)) << ShownLine(device);
        // The first command is answered once the devices have been read (and their profiles
        // saved): a test's picture of the files is taken after that.
        ASSERT_EQ(Ctl({"list"}).exit, 0);
    }

    CtlResult Ctl(const std::vector<std::string>& args) {
        return RunCtl(home, args, std::chrono::seconds(60), program ? &*program : nullptr);
    }
    // With --json; the answer must have been given.
    Json::Value CtlJson(std::vector<std::string> args) {
        args.insert(args.begin(), "--json");
        const CtlResult result = Ctl(args);
        EXPECT_EQ(result.exit, 0) << result.out << result.err;
        return result.json;
    }

    static std::string ShownLine(devsim::DeviceKind device) {
        switch (device) {
            case devsim::DeviceKind::Keyboard:
                return "devices: keyboard shown";
            case devsim::DeviceKind::Mouse:
                return "devices: mouse shown";
            case devsim::DeviceKind::MousePad:
                return "devices: MousePad shown";
            case devsim::DeviceKind::Headset:
                return "devices: HD shown";
        }
        return {};
    }

    // What the simulated devices' replies repeat of a request; a fixture may set it before SetUp.
    devsim::EchoStyle echo = devsim::EchoStyle::Header;
    TestHome home;
    devsim::Simulator sim;
    std::optional<ProgramProcess> program;
};

}  // namespace korvan::e2e
