#include "Spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvan::audiorecord {

struct SpectrumAnalyzer::Fft {
    struct FreeBuffer {
        void operator()(void* p) const { fftwf_free(p); }
    };
    struct DestroyPlan {
        void operator()(fftwf_plan p) const { fftwf_destroy_plan(p); }
    };
    std::unique_ptr<float, FreeBuffer> in{fftwf_alloc_real(kBlockSamples)};
    std::unique_ptr<fftwf_complex, FreeBuffer> out{fftwf_alloc_complex(kBlockSamples / 2 + 1)};
    std::unique_ptr<std::remove_pointer_t<fftwf_plan>, DestroyPlan> plan{
        fftwf_plan_dft_r2c_1d(static_cast<int>(kBlockSamples), in.get(), out.get(), FFTW_ESTIMATE)};
};

SpectrumAnalyzer::SpectrumAnalyzer() : fft_(std::make_unique<Fft>()) {
    for (std::size_t i = 0; i < kBlockSamples; ++i) {
        window_[i] = static_cast<float>(
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / kBlockSamples));
        windowSum_ += window_[i];
    }
}

SpectrumAnalyzer::~SpectrumAnalyzer() = default;

SpectrumFrame SpectrumAnalyzer::Analyze(std::span<const float, kBlockSamples> block) {
    SpectrumFrame frame;
    float* in = fft_->in.get();
    double energy = 0;
    for (std::size_t i = 0; i < kBlockSamples; ++i) {
        energy += static_cast<double>(block[i]) * block[i];
        in[i] = block[i] * window_[i];
    }
    fftwf_execute(fft_->plan.get());
    const fftwf_complex* out = fft_->out.get();
    // A sine of amplitude A gives a peak of A * windowSum / 2.
    const double scale = 2.0 / windowSum_;
    for (std::size_t k = 0; k < kFrameBins; ++k) {
        const double amplitude = std::hypot(out[k][0], out[k][1]) * scale;
        if (amplitude <= 0) continue;
        const double units = (20.0 * std::log10(amplitude) - kFloorDb) * kUnitsPerDb;
        frame.bins[k] = static_cast<std::int32_t>(std::clamp(units, 0.0, 100000.0));
    }
    const double rms = std::sqrt(energy / kBlockSamples);
    if (rms > 0) {
        const double db = 20.0 * std::log10(rms);
        frame.loudness = static_cast<std::int32_t>(std::clamp((db + 60.0) / 60.0, 0.0, 1.0) * 1000);
    }
    return frame;
}

}  // namespace korvan::audiorecord
