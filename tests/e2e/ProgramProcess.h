#pragma once
// Runs the real program as a child process for end-to-end tests: a private environment (its own
// runtime, data and config folders, the offscreen screen, debug lines on), its debug output
// read line by line with deadlines, signals, and the exit status. Nothing here sleeps: every
// wait is a poll on the child's output with a deadline.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace korvan::e2e {

// A private home for one test: runtime (0700), data and config folders, removed afterwards.
class TestHome {
  public:
    TestHome() {
        root_ = std::filesystem::temp_directory_path() /
                ("korvan-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++counter_));
        std::filesystem::remove_all(root_);
        for (const char* sub : {"run", "data", "config"}) {
            std::filesystem::create_directories(root_ / sub);
        }
        std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
    }
    ~TestHome() { std::filesystem::remove_all(root_); }
    TestHome(const TestHome&) = delete;
    // One more variable for the program's environment.
    void Set(std::string name, std::string value) { extra_[std::move(name)] = std::move(value); }
    const std::filesystem::path& Root() const { return root_; }
    TestHome& operator=(const TestHome&) = delete;

    // The environment of the program: the test's own, with the private folders over it.
    std::vector<std::string> Environment() const {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string entry(*e);
            auto eq = entry.find('=');
            if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        env["XDG_RUNTIME_DIR"] = (root_ / "run").string();
        env["XDG_DATA_HOME"] = (root_ / "data").string();
        env["XDG_CONFIG_HOME"] = (root_ / "config").string();
        env["QT_QPA_PLATFORM"] = "offscreen";
        env["KORVAN_DEBUG"] = "1";
        for (const auto& [k, v] : extra_) env[k] = v;
        std::vector<std::string> out;
        for (const auto& [k, v] : env) out.push_back(k + "=" + v);
        return out;
    }

  private:
    std::filesystem::path root_;
    std::map<std::string, std::string> extra_;
    static inline int counter_ = 0;
};

class ProgramProcess {
  public:
    using Clock = std::chrono::steady_clock;

    ProgramProcess(const std::filesystem::path& program, const TestHome& home,
                   std::vector<std::string> args = {}) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        std::vector<std::string> env = home.Environment();
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = program.string();
        std::vector<char*> argv{path.data()};
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~ProgramProcess() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);  // a test that failed midway leaves nothing behind
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    const std::vector<std::string>& Lines() const { return lines_; }
    bool Saw(const std::string& line) const {
        for (const auto& l : lines_) {
            if (l == line) return true;
        }
        return false;
    }

    // Reads output until a line equal to `line` arrives; false at the deadline or end of output.
    bool WaitForLine(const std::string& line, std::chrono::milliseconds deadline) {
        if (Saw(line)) return true;
        return ReadUntil([&](const std::string& newest) { return newest == line; }, deadline);
    }
    // Reads output until `line` has arrived `count` times in all.
    bool WaitForCount(const std::string& line, std::size_t count,
                      std::chrono::milliseconds deadline) {
        const auto seen = [&] {
            return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
        };
        if (seen() >= count) return true;
        return ReadUntil([&](const std::string&) { return seen() >= count; }, deadline);
    }
    // Reads output until a line for which `match` holds arrives (or has arrived after line
    // `from`); the index of that line, none at the deadline or end of output.
    std::optional<std::size_t> WaitForMatch(const std::function<bool(const std::string&)>& match,
                                            std::chrono::milliseconds deadline,
                                            std::size_t from = 0) {
        for (std::size_t i = from; i < lines_.size(); ++i)
            if (match(lines_[i])) return i;
        const std::size_t before = lines_.size();
        if (!ReadUntil(match, deadline)) return std::nullopt;
        for (std::size_t i = std::max(before, from); i < lines_.size(); ++i)
            if (match(lines_[i])) return i;
        return std::nullopt;
    }
    // Reads to the end of the output (the program ended) and collects its exit status.
    std::optional<int> WaitForExit(std::chrono::milliseconds deadline) {
        if (!status_ && !ReadUntil([](const std::string&) { return false; }, deadline) && !eof_)
            return std::nullopt;
        if (!status_) {
            int status = 0;
            if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
            status_ = status;
        }
        if (!WIFEXITED(*status_)) return std::nullopt;
        return WEXITSTATUS(*status_);
    }
    // The signal that ended the program, once WaitForExit has collected its end.
    std::optional<int> EndSignal() const {
        if (!status_ || !WIFSIGNALED(*status_)) return std::nullopt;
        return WTERMSIG(*status_);
    }
    void Signal(int signal) { ::kill(pid_, signal); }
    // The read end of the program's output, for a poll beside other work.
    int OutputFd() const { return out_; }
    // Takes whatever output is there now without waiting (a program that writes a lot blocks
    // once its pipe is full).
    void Drain() {
        pollfd p{out_, POLLIN, 0};
        while (!eof_ && ::poll(&p, 1, 0) > 0) ReadChunk();
    }

  private:
    // Reads lines until `done` holds for a new line. False at the deadline or end of output.
    bool ReadUntil(const std::function<bool(const std::string&)>& done,
                   std::chrono::milliseconds deadline) {
        const auto end = Clock::now() + deadline;
        while (!eof_) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0) return false;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            const std::size_t before = lines_.size();
            if (!ReadChunk()) break;
            bool matched = false;
            for (std::size_t i = before; i < lines_.size(); ++i)
                matched = done(lines_[i]) || matched;
            if (matched) return true;
        }
        return false;
    }

    // Reads what the pipe holds into lines; false at the end of the output.
    bool ReadChunk() {
        char buffer[4096];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        partial_.append(buffer, static_cast<std::size_t>(n));
        std::size_t nl;
        while ((nl = partial_.find('\n')) != std::string::npos) {
            lines_.push_back(partial_.substr(0, nl));
            partial_.erase(0, nl + 1);
        }
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    bool eof_ = false;
    std::string partial_;
    std::vector<std::string> lines_;
    std::optional<int> status_;
};

}  // namespace korvan::e2e
