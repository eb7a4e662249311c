#pragma once
// A PulseAudio server of the test's own: a private runtime folder, no default script, and a
// null sink and source that carry (or not) the headset's USB ids. This process's libpulse
// clients are pointed at it through PULSE_SERVER.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvan::audiochip::test {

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

    explicit PrivateSoundServer(bool withHeadset);
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // Why the server is not running; empty when it runs.
    const std::string& Failure() const { return failure_; }
    const std::filesystem::path& Folder() const { return folder_; }

    // pactl against this server.
    ProgramOutput Pactl(const std::vector<std::string>& arguments) const;
    // Per-channel volumes in server units (65536 = 100 %) of a sink or source.
    std::vector<long> Volumes(bool sink, const std::string& name) const;
    std::optional<bool> Muted(bool sink, const std::string& name) const;

  private:
    std::filesystem::path folder_;
    std::string server_;
    std::string failure_;
};

}  // namespace korvan::audiochip::test
