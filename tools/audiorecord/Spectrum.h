#pragma once
// One spectrum frame per block of 1024 mono samples: a Hann window, a real FFT (FFTW) and the
// first 500 bins as integers on a decibel scale, 0 at -70 dBFS and below, 50 per dB above (a
// full-scale sine reads 3500). The application's band levels follow the changes of these
// values from frame to frame, so a scale in decibels makes quiet and loud passages move alike.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace korvan::audiorecord {

inline constexpr std::size_t kBlockSamples = 1024;
inline constexpr std::size_t kFrameBins = 500;
inline constexpr double kFloorDb = -70.0;
inline constexpr double kUnitsPerDb = 50.0;

struct SpectrumFrame {
    std::array<std::int32_t, kFrameBins> bins{};
    // Loudness of the block, 0 (silence, -60 dBFS RMS and below) to 1000 (full scale).
    std::int32_t loudness = 0;
};

class SpectrumAnalyzer {
  public:
    SpectrumAnalyzer();
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    // `block` holds kBlockSamples samples in -1..1.
    SpectrumFrame Analyze(std::span<const float, kBlockSamples> block);

  private:
    struct Fft;
    std::unique_ptr<Fft> fft_;
    std::array<float, kBlockSamples> window_{};
    float windowSum_ = 0;
};

// Collects samples of any chunk size into whole blocks.
class BlockAssembler {
  public:
    // Calls `onBlock` for every block completed by `samples`.
    template <typename OnBlock>
    void Add(std::span<const float> samples, OnBlock&& onBlock) {
        for (const float sample : samples) {
            block_[filled_++] = sample;
            if (filled_ == kBlockSamples) {
                filled_ = 0;
                onBlock(std::span<const float, kBlockSamples>(block_));
            }
        }
    }
    void Clear() { filled_ = 0; }

  private:
    std::array<float, kBlockSamples> block_{};
    std::size_t filled_ = 0;
};

}  // namespace korvan::audiorecord
