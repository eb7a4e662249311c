#pragma once
// The recorder proper: takes the link's commands from the bus, turns captured samples into
// spectrum frames and sends them, with the style colour scaled by loudness, to the attached link.
// Which thread does what: bus messages arrive on the endpoint's thread, samples on the capture
// source's thread, and the program's main thread starts and stops the capture when Changed()
// fires. Frames are never queued: a link that cannot take one at once misses it.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <span>

#include "RecorderState.h"
#include "Spectrum.h"
#include "platform/Event.h"
#include "platform/UniqueFd.h"
#include "platform/ipc/MessageBus.h"

namespace korvan::audiorecord {

class Recorder {
  public:
    explicit Recorder(std::filesystem::path busFolder);

    void OnMessage(const platform::BusMessage& message);
    void OnSamples(std::span<const float> samples);
    // Drops a partly filled block; call while the capture is stopped.
    void ResetBlocks() { assembler_.Clear(); }

    bool WantsCapture() const;
    bool QuitRequested() const;
    // Lets go of a link whose process has ended; whether a link is attached afterwards.
    bool CheckLink();
    // Set whenever WantsCapture or QuitRequested may have changed (auto-reset).
    platform::Event& Changed() { return changed_; }
    std::uint64_t FramesSent() const { return framesSent_; }

  private:
    enum class Delivery { Sent, Dropped, Gone };
    Delivery Send(const std::string& peer, std::uint32_t kind,
                  std::span<const std::int32_t> values);
    void OnBlock(std::span<const float, kBlockSamples> block);

    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    RecorderState state_;
    platform::Event changed_{platform::ResetMode::Auto};
    // Capture thread only.
    SpectrumAnalyzer analyzer_;
    BlockAssembler assembler_;
    platform::UniqueFd socket_;
    std::atomic<std::uint64_t> framesSent_{0};
};

}  // namespace korvan::audiorecord
