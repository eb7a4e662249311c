#pragma once
// Range controls: CProgressUI keeps a range and a value; CSliderUI adds dragging. Setting the
// value by code never notifies; a user drag sends "movevaluechanged" with each new value and the
// release sends "valuechanged".
#include <algorithm>

#include "skin/Labels.h"

namespace korvan::skin {

class CProgressUI : public CLabelUI {
  public:
    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;

    int GetMinValue() const { return min_; }
    int GetMaxValue() const { return max_; }
    int GetValue() const { return value_; }
    // A range whose maximum lies below the minimum is refused.
    bool SetRange(int min, int max);
    void SetMinValue(int min) { SetRange(min, std::max(min, max_)); }
    void SetMaxValue(int max) { SetRange(std::min(min_, max), max); }
    // Clamped to the range.
    virtual void SetValue(int value);
    bool IsHorizontal() const { return horizontal_; }
    bool SetAttribute(std::string_view name, std::string_view value) override;

  private:
    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
    bool horizontal_ = true;
};

class CSliderUI : public CProgressUI {
  public:
    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;

    int GetChangeStep() const { return step_; }
    // The thumb's rectangle for a value, and the value under a point of the track, at `dpi`
    // ("thumbsize" in 96-DPI pixels; a square of the track's thickness by default).
    Rect ThumbRect(int value, int dpi) const;
    int ValueAt(Point point, int dpi) const;
    bool IsFocusable() const override { return true; }
    // Press, drag and release move the thumb; arrow keys step it.
    void DoEvent(TEventUI& event) override;
    // The user moved the thumb to `value` (clamped): "movevaluechanged" when it changed.
    bool UserDragSlider(int value);
    // The user let go of the thumb: "valuechanged".
    bool UserReleaseSlider();
    // A click or key step that sets the value at once: "valuechanged" when it changed.
    bool UserSetSlider(int value);
    bool SetAttribute(std::string_view name, std::string_view value) override;

  private:
    int step_ = 1;
    Size thumbSize_;
    bool dragging_ = false;
};

}  // namespace korvan::skin
