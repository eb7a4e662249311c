// korvan-audiorecord: the product's audio capture program. It captures what the computer plays
// and sends spectrum frames to the application while the application asks for them; one runs
// per user. It is started and stopped by the application; by hand it only waits for commands.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "PulseCapture.h"
#include "Recorder.h"
#include "Wire.h"
#include "platform/DebugLog.h"
#include "platform/UniqueFd.h"
#include "platform/ipc/MessageBus.h"
#include "platform/ipc/PrivateFolder.h"
#include "platform/ipc/SingleInstance.h"

namespace {

using namespace korvan;

constexpr const char* kUsage =
    "Usage: korvan-audiorecord\n"
    "The KORVAN K7 audio capture program (\"KORVAN K7AUDIORECORD\"). Started by korvan-k7; it\n"
    "captures the default output's sound and sends its spectrum to the program while the\n"
    "program's audio light modes need it. Set KORVAN_DEBUG=1 for diagnostic lines.\n";

constexpr int kLookMs = 1000;
constexpr int kIdleLooks = 3;

// The watch of the application looks at the lock for an instant; a start that meets that look
// tries again.
std::unique_ptr<platform::SingleInstanceLock> TakeInstanceLock(const std::filesystem::path& folder,
                                                               bool& heldElsewhere) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        auto result =
            platform::SingleInstanceLock::Acquire(folder, std::string(audiorecord::kEndpointName));
        heldElsewhere = result.heldElsewhere;
        if (result.lock || !heldElsewhere) return std::move(result.lock);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("korvan-audiorecord " KORVAN_VERSION);
            return 0;
        }
        std::fprintf(stderr, "korvan-audiorecord: unknown option %s\n%s", argv[i], kUsage);
        return 2;
    }
    platform::InstallDebugSinkFromEnvironment();

    // Termination requests are read from a descriptor, so every thread started below keeps
    // them blocked.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const platform::UniqueFd signalFd(::signalfd(-1, &signals, SFD_CLOEXEC));

    const std::filesystem::path folder = platform::DefaultBusFolder();
    if (const platform::FolderCheck check = platform::PreparePrivateFolder(folder); !check) {
        std::fprintf(stderr, "korvan-audiorecord: %s\n", check.problem.c_str());
        platform::DebugOutput("audiorecord: bus folder refused");
        return 1;
    }
    bool heldElsewhere = false;
    const auto instance = TakeInstanceLock(folder, heldElsewhere);
    if (!instance) {
        platform::DebugOutput(heldElsewhere ? "audiorecord: already running"
                                            : "audiorecord: instance lock unavailable");
        return heldElsewhere ? 0 : 1;
    }

    audiorecord::Recorder recorder(folder);
    audiorecord::PulseCapture capture(
        [&recorder](std::span<const float> samples) { recorder.OnSamples(samples); });
    auto endpoint = platform::BusEndpoint::Open(
        folder, std::string(audiorecord::kEndpointName),
        [&recorder](platform::BusMessage message) { recorder.OnMessage(message); });
    if (!endpoint) {
        platform::DebugOutput("audiorecord: bus endpoint unavailable");
        return 1;
    }
    platform::DebugOutput("audiorecord: ready");

    // Without an application attached the program does not stay: one that was never attached
    // (its application ended first) or whose application is gone ends after a few looks.
    int idleLooks = 0;
    for (;;) {
        std::array<pollfd, 2> fds{pollfd{recorder.Changed().Descriptor(), POLLIN, 0},
                                  pollfd{signalFd.Get(), POLLIN, 0}};
        const int ready = ::poll(fds.data(), fds.size(), kLookMs);
        if (ready < 0 && errno != EINTR) break;
        if (ready == 0) {
            idleLooks = recorder.CheckLink() ? 0 : idleLooks + 1;
            if (idleLooks >= kIdleLooks) {
                platform::DebugOutput("audiorecord: no application; ending");
                break;
            }
        }
        if (recorder.CheckLink()) idleLooks = 0;
        if (fds[1].revents & POLLIN) {
            platform::DebugOutput("audiorecord: terminated");
            break;
        }
        if (!(fds[0].revents & POLLIN) || !recorder.Changed().TryAcquire()) continue;
        if (recorder.QuitRequested()) {
            platform::DebugOutput("audiorecord: told to end");
            break;
        }
        const bool wanted = recorder.WantsCapture();
        if (wanted && !capture.Running()) {
            recorder.ResetBlocks();
            capture.Start();
            platform::DebugOutput("audiorecord: capture on");
        } else if (!wanted && capture.Running()) {
            capture.Stop();
            platform::DebugOutput("audiorecord: capture off");
            platform::DebugOutputF("audiorecord: %llu frames sent",
                                   static_cast<unsigned long long>(recorder.FramesSent()));
        }
    }
    endpoint.reset();
    capture.Stop();
    return 0;
}
