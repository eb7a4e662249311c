#pragma once
// A private PulseAudio server for one test: a null sink as the default output (its monitor is
// what the capture program records), reachable only through a socket in the test's folder. It
// runs as whoever runs the tests, root in CI included. Tests skip when it cannot start.
#include <fcntl.h>
#include <poll.h>
#include <pulse/simple.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace korvan::audiorecord::test {

inline std::filesystem::path FindInPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const auto candidate = std::filesystem::path(dir) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

class PrivateSoundServer {
  public:
    static constexpr const char* kSink = "korvan_test";

    explicit PrivateSoundServer(const std::filesystem::path& root) : root_(root) {
        const auto program = FindInPath("pulseaudio");
        if (program.empty()) {
            reason_ = "pulseaudio is not installed";
            return;
        }
        for (const char* sub : {"run", "state", "config"})
            std::filesystem::create_directories(root_ / sub);
        std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
        socket_ = (root_ / "native").string();
        std::ofstream(root_ / "test.pa")
            << "load-module module-null-sink sink_name=" << kSink << " rate=48000 channels=1\n"
            << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket_ << "\n"
            << "set-default-sink " << kSink << "\n";
        std::vector<std::string> args = {program.string(),
                                         "-n",
                                         "-F",
                                         (root_ / "test.pa").string(),
                                         "--daemonize=no",
                                         "--exit-idle-time=-1",
                                         "--use-pid-file=no",
                                         "--disallow-exit=yes",
                                         "--log-target=stderr",
                                         "--log-level=error"};
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            if (entry.rfind("PULSE_", 0) == 0 || entry.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
                entry.rfind("HOME=", 0) == 0)
                continue;
            env.push_back(entry);
        }
        env.push_back("HOME=" + root_.string());
        env.push_back("XDG_RUNTIME_DIR=" + (root_ / "run").string());
        env.push_back("XDG_CONFIG_HOME=" + (root_ / "config").string());
        env.push_back("PULSE_RUNTIME_PATH=" + (root_ / "run").string());
        env.push_back("PULSE_STATE_PATH=" + (root_ / "state").string());
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const int log = ::open((root_ / "pulse.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (log >= 0) {
            posix_spawn_file_actions_adddup2(&actions, log, STDOUT_FILENO);
            posix_spawn_file_actions_adddup2(&actions, log, STDERR_FILENO);
        }
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (log >= 0) ::close(log);
        if (pid_ < 0) {
            reason_ = "pulseaudio could not be started";
            return;
        }
        WaitUntilReachable();
    }

    ~PrivateSoundServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 250; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            ::poll(nullptr, 0, 20);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool Running() const { return reason_.empty(); }
    // Why it is not running, with the server's own last words.
    std::string Reason() const {
        std::ifstream in(root_ / "pulse.log");
        std::string log((std::istreambuf_iterator<char>(in)), {});
        return reason_ + (log.empty() ? "" : ": " + log);
    }
    std::string Address() const { return "unix:" + socket_; }

    // Plays `seconds` of a sine (amplitude 0.5) into the null sink; blocks while it plays.
    bool PlayTone(double frequency, double seconds) const {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 48000, 1};
        int error = 0;
        pa_simple* out = pa_simple_new(Address().c_str(), "korvan-test", PA_STREAM_PLAYBACK, kSink,
                                       "tone", &spec, nullptr, nullptr, &error);
        if (out == nullptr) return false;
        std::vector<float> samples(static_cast<std::size_t>(48000 * seconds));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] =
                static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * i / 48000.0));
        const bool ok =
            pa_simple_write(out, samples.data(), samples.size() * sizeof(float), &error) == 0 &&
            pa_simple_drain(out, &error) == 0;
        pa_simple_free(out);
        return ok;
    }

  private:
    void WaitUntilReachable() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < end) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                reason_ = "pulseaudio ended at start";
                return;
            }
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
            const bool reachable =
                ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            if (reachable) return;
            ::poll(nullptr, 0, 20);
        }
        reason_ = "pulseaudio did not open its socket";
    }

    std::filesystem::path root_;
    std::string socket_;
    pid_t pid_ = -1;
    std::string reason_;
};

}  // namespace korvan::audiorecord::test
