// CPU of the capture program (korvan-audiorecord) as the application uses it: against a private
// sound server with a tone playing, measured while it captures and sends frames, then after
// command 2 (capture stopped). Prints % of one core, wakeups per second and frames received.
//   build-bench/bench/audiorecord_cpu [SECONDS] [PROGRAM]
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "ProgramProcess.h"
#include "SoundServer.h"
#include "audiolight/RecorderLink.h"
#include "platform/ipc/MessageBus.h"

namespace {

using namespace korvan;
using namespace std::chrono_literals;

struct Usage {
    double cpuSeconds = 0;
    long switches = 0;  // voluntary and involuntary context switches
};

Usage UsageOf(pid_t pid) {
    Usage usage;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    usage.cpuSeconds =
        static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    // Every thread's switches: the capture runs on the sound server client's thread.
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                usage.switches += std::stol(line.substr(line.find(':') + 1));
        }
    }
    return usage;
}

void Report(const char* what, pid_t pid, std::chrono::seconds span, std::size_t framesBefore,
            const std::atomic<std::size_t>& frames) {
    const Usage before = UsageOf(pid);
    std::this_thread::sleep_for(span);
    const Usage after = UsageOf(pid);
    const double seconds = static_cast<double>(span.count());
    std::printf("%-10s cpu %.2f %% of a core, %.1f wakeups/s, %.1f frames/s\n", what,
                100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds,
                static_cast<double>(after.switches - before.switches) / seconds,
                static_cast<double>(frames - framesBefore) / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const auto span = std::chrono::seconds(argc > 1 ? std::atoi(argv[1]) : 20);
    const std::filesystem::path program = argc > 2 ? argv[2] : KORVAN_AUDIORECORD;
    e2e::TestHome home;
    audiorecord::test::PrivateSoundServer server(home.Root() / "pulse");
    if (!server.Running()) {
        std::fprintf(stderr, "no private sound server: %s\n", server.Reason().c_str());
        return 2;
    }
    home.Set("PULSE_SERVER", server.Address());
    home.Set("KORVAN_DEBUG", "0");
    e2e::ProgramProcess recorder(program, home);
    const auto bus = home.Root() / "run" / "korvan-k7";
    std::atomic<std::size_t> frames{0};
    auto peer = platform::BusEndpoint::Open(bus, std::string(audiolight::kLinkEndpoint),
                                            [&](platform::BusMessage m) {
                                                if (m.wParam == 1) ++frames;
                                            });
    audiolight::BusRecorderChannel channel(bus);
    audiolight::RecorderLink link(channel, std::string(audiolight::kLinkEndpoint), ::getpid());
    for (int i = 0; i < 500 && !channel.Find(); ++i) std::this_thread::sleep_for(10ms);
    std::atomic<bool> playing{true};
    std::thread player([&] {
        while (playing) server.PlayTone(440, 2.0);
    });
    link.StartSequence(true);
    std::this_thread::sleep_for(1s);  // capture up and running
    Report("capturing", recorder.Pid(), span, frames, frames);
    link.SetCaptureWanted(false);
    std::this_thread::sleep_for(1s);
    Report("stopped", recorder.Pid(), span, frames, frames);
    link.StopSequence();
    playing = false;
    player.join();
    return recorder.WaitForExit(10s) == 0 ? 0 : 1;
}
