#pragma once
// Band levels from the recorder's spectrum frames. Each bin's change from the previous frame is
// summed over four bins per band (the fifth bin of every five takes no part) and folded into the
// band's level, level := (level + sum) / 4, once per keyboard row of the interface-slot list
// (present or not) for the 25 keyboard bands and once per mouse row for the 10 mouse bands.
// Every third frame the keyboard levels are handed on right after the first of its updates;
// the mouse the same with its own counter. All arithmetic is unsigned 32-bit.
#include <array>
#include <cstdint>
#include <span>

namespace korvan::audiolight {

inline constexpr std::size_t kKeyboardBands = 25;
inline constexpr std::size_t kMouseBands = 10;
inline constexpr std::size_t kFrameBins = 500;
// The count handed with the levels: the bins of a frame.
inline constexpr int kLevelCount = 500;

class ILevelSink {
  public:
    virtual ~ILevelSink() = default;
    virtual void KeyboardLevels(std::span<const std::int32_t, kKeyboardBands> levels) = 0;
    // The mouse levels from band 1 on.
    virtual void MouseLevels(std::span<const std::int32_t> levels) = 0;
};

class BandLevels {
  public:
    // One frame as received (little-endian 32-bit bins; at most 500 are read, missing bins are
    // 0); `rowKinds` are the interface kinds of the slot list in list order. A frame without a
    // whole bin is ignored.
    void OnFrame(std::span<const std::uint8_t> bytes, std::span<const std::uint16_t> rowKinds,
                 ILevelSink& sink);

    const std::array<std::uint32_t, kKeyboardBands>& Keyboard() const { return keyboard_; }
    const std::array<std::uint32_t, kMouseBands>& Mouse() const { return mouse_; }

  private:
    std::array<std::uint32_t, kFrameBins> previous_{};
    std::array<std::uint32_t, kFrameBins> change_{};
    std::array<std::uint32_t, kKeyboardBands> keyboard_{};
    std::array<std::uint32_t, kMouseBands> mouse_{};
    std::uint32_t keyboardCounter_ = 0;
    std::uint32_t mouseCounter_ = 0;
};

}  // namespace korvan::audiolight
