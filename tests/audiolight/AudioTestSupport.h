#pragma once
// Fakes at the link's seams: the recorder channel, the recorder process and the devices, plus a
// temporary folder.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "audiolight/AudioLightTarget.h"
#include "audiolight/RecorderLink.h"
#include "audiolight/RecorderWatch.h"
#include "platform/Event.h"
#include "skin/MessageLoop.h"

namespace korvan::audiolight::test {

// Runs work that other threads post until `done` holds (real time, at most `deadline`).
template <typename Done>
bool PumpUntil(skin::VirtualMessageLoop& loop, Done done,
               std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        loop.WaitForPosted(std::chrono::milliseconds(50));
    }
    return true;
}

class TempDir {
  public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("korvan-audio-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Records what the link sends; "found" and "accepting" say whether a recorder is there.
class FakeChannel final : public IRecorderChannel {
  public:
    bool Find() override { return found; }
    bool Send(const platform::BusMessage& message) override {
        if (!accepting) return false;
        sent.push_back(message);
        return true;
    }
    // The commands sent, in order (copy-data as 100 + kind).
    std::vector<std::uint64_t> Commands() const {
        std::vector<std::uint64_t> out;
        for (const auto& m : sent)
            out.push_back(m.name == kCommandMessage ? m.wParam : 100 + m.wParam);
        return out;
    }
    bool found = true;
    bool accepting = true;
    std::vector<platform::BusMessage> sent;
};

class FakeProcess final : public IRecorderProcess {
  public:
    bool Running() override {
        ++looks;
        return running;
    }
    bool Launch() override {
        ++launches;
        launched.Set();
        return launchWorks;
    }
    std::atomic<bool> running{false};
    std::atomic<bool> launchWorks{true};
    std::atomic<int> launches{0};
    std::atomic<int> looks{0};
    platform::Event launched{platform::ResetMode::Manual};
};

struct RecordingTarget final : IAudioLightTarget {
    void AudioLevels(std::span<const std::int32_t> values, int count) override {
        levels.emplace_back(values.begin(), values.end());
        lastCount = count;
    }
    void AudioSpectrum(std::span<const std::int32_t> values, int count) override {
        spectrum.emplace_back(values.begin(), values.end());
        lastCount = count;
    }
    std::vector<std::vector<std::int32_t>> levels;
    std::vector<std::vector<std::int32_t>> spectrum;
    int lastCount = 0;
};

struct FakeTargets final : IAudioLightTargets {
    IAudioLightTarget* CurrentKeyboard() override { return keyboardAttached ? &keyboard : nullptr; }
    IAudioLightTarget* CurrentMouse() override { return &mouse; }
    bool AnyInAudioMode() override { return audioMode; }
    RecordingTarget keyboard;
    RecordingTarget mouse;
    bool keyboardAttached = true;
    bool audioMode = false;
};

}  // namespace korvan::audiolight::test
