#pragma once
// The two seams of the light effects: a millisecond tick source (the system tick count in the
// program, a hand-moved clock in tests) and a uniform random source. Deterministic
// implementations live beside the interfaces so that tools and tests can replay an effect.
#include <cstdint>

namespace korvan::devices::effects {

class TickSource {
  public:
    virtual ~TickSource() = default;
    // Milliseconds on a wrapping 32-bit counter; only differences are meaningful.
    virtual std::uint32_t NowMs() const = 0;
};

class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // A uniform value in [0, bound); bound is at least 1.
    virtual std::uint32_t Below(std::uint32_t bound) = 0;
};

class ManualTickSource final : public TickSource {
  public:
    explicit ManualTickSource(std::uint32_t start = 0) : now_(start) {}
    std::uint32_t NowMs() const override { return now_; }
    void Advance(std::uint32_t ms) { now_ += ms; }
    void Set(std::uint32_t ms) { now_ = ms; }

  private:
    std::uint32_t now_;
};

// A small linear congruential generator: the same seed always gives the same sequence.
class SeededRandom final : public RandomSource {
  public:
    explicit SeededRandom(std::uint64_t seed = 1) : state_(seed) {}
    std::uint32_t Below(std::uint32_t bound) override {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto high = static_cast<std::uint32_t>(state_ >> 33);
        return bound == 0 ? 0 : high % bound;
    }

  private:
    std::uint64_t state_;
};

}  // namespace korvan::devices::effects
