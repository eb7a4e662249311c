#pragma once
// A PulseAudio server of the test's own: a private runtime folder, no default script, a null
// sink as the default output (its monitor is what the capture program records) and a null
// microphone source. Both may carry the headset's USB ids. This process's libpulse clients are
// pointed at it through PULSE_SERVER; child programs get Address(). It runs as whoever runs the
// tests, root in CI included; tests skip with Failure() when it cannot start.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvan::test {

struct ProgramOutput {
    int status = -1;  // exit status; -1 when it could not run
    std::string out;
};

// Runs a program (looked up on PATH) with extra environment entries, without a shell.
ProgramOutput RunProgram(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnvironment = {});

class PrivateSoundServer {
  public:
    static constexpr const char* kSinkName = "k7_headset_sink";
    static constexpr const char* kSourceName = "k7_headset_mic";

    struct Options {
        bool headsetIds = false;  // the sink and source carry the headset's USB ids
        int sinkChannels = 2;
    };

    explicit PrivateSoundServer(Options options);
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool Running() const { return failure_.empty(); }
    // Why the server is not running; empty when it runs.
    const std::string& Failure() const { return failure_; }
    const std::filesystem::path& Folder() const { return folder_; }
    const std::string& Address() const { return server_; }

    // pactl against this server.
    ProgramOutput Pactl(const std::vector<std::string>& arguments) const;
    // Per-channel volumes in server units (65536 = 100 %) of a sink or source.
    std::vector<long> Volumes(bool sink, const std::string& name) const;
    std::optional<bool> Muted(bool sink, const std::string& name) const;

    // Plays `seconds` of a sine (amplitude 0.5) into the sink and blocks while it plays. With a
    // `pulse`, the tone is on and off by turns for that long each.
    bool PlayTone(double frequency, double seconds, double pulse = 0) const;

  private:
    std::filesystem::path folder_;
    std::string server_;
    std::string failure_;
};

}  // namespace korvan::test
