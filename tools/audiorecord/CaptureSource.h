#pragma once
// Where the played sound comes from. Start and Stop are called from one thread; samples (mono,
// -1..1) are delivered on the source's own thread, never after Stop has returned.
#include <functional>
#include <span>

namespace korvan::audiorecord {

class ICaptureSource {
  public:
    using Samples = std::function<void(std::span<const float>)>;
    virtual ~ICaptureSource() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
};

}  // namespace korvan::audiorecord
