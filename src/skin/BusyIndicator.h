#pragma once
// CBusyIndicatorUI: a spinner shown while the program waits (a device being read, a file being
// imported). While running and in a window it steps through its frames on a control timer, so
// it moves on the virtual clock in tests like any other timer. Attributes: "frames" (steps per
// turn, default 12), "interval" (milliseconds per step, default 80), "running" (default true).
#include "skin/Control.h"

namespace korvan::skin {

class CBusyIndicatorUI : public CControlUI {
  public:
    // The control timer id the indicator uses for itself.
    static constexpr UINT kStepTimer = 0xB051;

    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;

    bool IsRunning() const { return running_; }
    void Start();
    void Stop();
    int GetFrame() const { return frame_; }
    int GetFrameCount() const { return frames_; }
    int GetInterval() const { return interval_; }

    void DoInit() override;
    void DoEvent(TEventUI& event) override;
    bool SetAttribute(std::string_view name, std::string_view value) override;

  private:
    void Arm();
    bool running_ = true;
    int frame_ = 0;
    int frames_ = 12;
    int interval_ = 80;
};

}  // namespace korvan::skin
