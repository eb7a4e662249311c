#pragma once
// ISoundServer on libpulse with a private, non-threaded main loop: every call runs the loop
// until its answer arrives or a deadline passes, so the library starts no thread of its own.
#include <pulse/pulseaudio.h>

#include <chrono>
#include <memory>
#include <string>

#include "audiochip/SoundServer.h"

namespace korvan::audiochip {

class PulseSoundServer final : public ISoundServer {
  public:
    // Connects to the user's server (PULSE_SERVER and the client config decide which; none is
    // spawned). Nothing when no server answers within `timeout`.
    static std::unique_ptr<PulseSoundServer> Connect(
        std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Not connected yet: the first call connects.
    explicit PulseSoundServer(std::chrono::milliseconds timeout) : timeout_(timeout) {}

    std::optional<std::vector<ServerDevice>> Devices() override;
    std::optional<DeviceLevel> Level(Direction direction, const std::string& name) override;
    bool SetVolume(Direction direction, const std::string& name,
                   const std::vector<float>& channels) override;
    bool SetMute(Direction direction, const std::string& name, bool muted) override;

  private:
    struct MainLoopFree {
        void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
    };
    struct ContextRelease {
        void operator()(pa_context* context) const {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
    };
    using MainLoop = std::unique_ptr<pa_mainloop, MainLoopFree>;
    using Context = std::unique_ptr<pa_context, ContextRelease>;

    bool Open();
    // Reconnects once when the server went away since the last call.
    bool EnsureConnected();
    // Runs the loop until the operation is done; false when it failed or timed out.
    bool Await(pa_operation* operation);
    bool Iterate(std::chrono::steady_clock::time_point deadline);

    std::chrono::milliseconds timeout_;
    MainLoop loop_;
    Context context_;  // after loop_: released first
};

}  // namespace korvan::audiochip
