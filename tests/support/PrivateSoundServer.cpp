#include "PrivateSoundServer.h"

#include <poll.h>
#include <pulse/simple.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <regex>
#include <sstream>

extern char** environ;

namespace korvan::test {

ProgramOutput RunProgram(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnvironment) {
    ProgramOutput result;
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    std::vector<char*> envp, args;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy(argv);
    for (auto& arg : argCopy) args.push_back(arg.data());
    args.push_back(nullptr);

    std::array<int, 2> pipeFds{};
    if (::pipe(pipeFds.data()) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned == 0) {
        std::array<char, 4096> chunk{};
        for (ssize_t n; (n = ::read(pipeFds[0], chunk.data(), chunk.size())) > 0;)
            result.out.append(chunk.data(), static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    if (spawned != 0) return result;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

namespace {

// The end of the server's log, which says why it stopped.
std::string LastWords(const std::filesystem::path& log) {
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    const std::string all = text.str();
    constexpr std::size_t kShown = 400;
    return all.size() > kShown ? "..." + all.substr(all.size() - kShown) : all;
}

}  // namespace

PrivateSoundServer::PrivateSoundServer(Options options) {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvan-pa-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        failure_ = "no temporary folder";
        return;
    }
    folder_ = pattern;
    std::filesystem::create_directories(folder_ / "home");
    server_ = "unix:" + (folder_ / "native").string();

    const std::string ids =
        options.headsetIds ? " device.vendor.id=0c76 device.product.id=1630" : "";
    std::ofstream script(folder_ / "server.pa");
    script << ".fail\n"
           << "load-module module-null-sink sink_name=" << kSinkName
           << " rate=48000 channels=" << options.sinkChannels
           << " sink_properties='device.description=Headset" << ids << "'\n"
           << "load-module module-null-source source_name=k7_raw_mic\n"
           // The null source takes no properties; a remapped source over it does.
           << "load-module module-remap-source source_name=" << kSourceName
           << " master=k7_raw_mic source_properties='device.description=Microphone" << ids << "'\n"
           << "load-module module-native-protocol-unix auth-anonymous=1 socket="
           << (folder_ / "native").string() << "\n"
           << "set-default-sink " << kSinkName << "\n";
    script.close();

    // -D returns once the server is up (or has failed), so nothing needs to wait for it.
    const ProgramOutput started =
        RunProgram({"pulseaudio", "-n", "-F", (folder_ / "server.pa").string(), "--daemonize=yes",
                    "--exit-idle-time=-1", "--disable-shm=yes", "--use-pid-file=yes",
                    "--log-target=file:" + (folder_ / "log").string()},
                   {"HOME=" + (folder_ / "home").string(), "XDG_RUNTIME_DIR=" + folder_.string(),
                    "PULSE_RUNTIME_PATH=" + folder_.string(),
                    "PULSE_STATE_PATH=" + (folder_ / "home").string(),
                    "XDG_CONFIG_HOME=" + (folder_ / "home").string()});
    if (started.status != 0) {
        failure_ = started.status < 0 ? "pulseaudio cannot be started (is it installed?)"
                                      : "pulseaudio did not start: " + LastWords(folder_ / "log");
        return;
    }
    ::setenv("PULSE_SERVER", server_.c_str(), 1);
}

PrivateSoundServer::~PrivateSoundServer() {
    if (failure_.empty()) {
        // The server writes into its folder while it shuts down: wait for its end (it is no
        // child of ours, so through a pidfd) before the folder goes.
        long pid = 0;
        std::ifstream(folder_ / "pid") >> pid;
        const int pidfd = pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
        Pactl({"exit"});
        if (pidfd >= 0) {
            pollfd ended{pidfd, POLLIN, 0};
            ::poll(&ended, 1, 5000);
            ::close(pidfd);
        }
        ::unsetenv("PULSE_SERVER");
    }
    std::error_code ec;
    // A server that failed leaves its folder for its log.
    if (!folder_.empty() && (failure_.empty() || !std::filesystem::exists(folder_ / "log", ec)))
        std::filesystem::remove_all(folder_, ec);
}

ProgramOutput PrivateSoundServer::Pactl(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{"pactl"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgram(argv, {"PULSE_SERVER=" + server_});
}

std::vector<long> PrivateSoundServer::Volumes(bool sink, const std::string& name) const {
    const ProgramOutput out = Pactl({sink ? "get-sink-volume" : "get-source-volume", name});
    std::vector<long> volumes;
    const std::regex channel(R"(:\s*(\d+)\s*/)");
    for (std::sregex_iterator it(out.out.begin(), out.out.end(), channel), end; it != end; ++it)
        volumes.push_back(std::stol((*it)[1]));
    return volumes;
}

std::optional<bool> PrivateSoundServer::Muted(bool sink, const std::string& name) const {
    const ProgramOutput out = Pactl({sink ? "get-sink-mute" : "get-source-mute", name});
    if (out.out.find("Mute: yes") != std::string::npos) return true;
    if (out.out.find("Mute: no") != std::string::npos) return false;
    return std::nullopt;
}

bool PrivateSoundServer::PlayTone(double frequency, double seconds, double pulse) const {
    constexpr std::uint32_t kRate = 48000;
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, kRate, 1};
    int error = 0;
    pa_simple* out = pa_simple_new(server_.c_str(), "korvan-test", PA_STREAM_PLAYBACK, kSinkName,
                                   "tone", &format, nullptr, nullptr, &error);
    if (out == nullptr) return false;
    const auto pulseSamples = static_cast<std::size_t>(pulse * kRate);
    std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bool on = pulseSamples == 0 || (i / pulseSamples) % 2 == 0;
        samples[i] = on ? static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency *
                                                            static_cast<double>(i) / kRate))
                        : 0.0f;
    }
    const bool ok =
        pa_simple_write(out, samples.data(), samples.size() * sizeof(float), &error) == 0 &&
        pa_simple_drain(out, &error) == 0;
    pa_simple_free(out);
    return ok;
}

}  // namespace korvan::test
