#pragma once
// The seam between the recorder and the screen renderer: while grabbed, every key and mouse
// button of the user goes to the window holding the grab (so other programs see none of it), and
// the renderer hands each one over as a raw input record. Nothing here knows Qt.
#include <cstdint>
#include <optional>

#include "skin/UIDefs.h"

namespace korvan::skin {

// A key as a PC/AT set-1 scan code with the extended (E0) flag.
struct ScanCode {
    std::uint16_t code = 0;
    bool extended = false;
    bool operator==(const ScanCode&) const = default;
};

struct RawKey {
    bool down = false;
    ScanCode scan;
};

enum class RawButton { Left, Right, Middle, Back, Forward };

struct RawPointer {
    RawButton button = RawButton::Left;
    bool down = false;
    Point point;  // in the grabbing window, in the units of its controls' positions
};

class IRawInputSink {
  public:
    virtual ~IRawInputSink() = default;
    virtual void OnRawKey(const RawKey& key) = 0;
    virtual void OnRawPointer(const RawPointer& pointer) = 0;
};

class IInputGrab {
  public:
    virtual ~IInputGrab() = default;
    // Keys and buttons of the whole desktop go to `sink` until Release; false when the platform
    // refused the grab (nothing is delivered then).
    virtual bool Grab(IRawInputSink& sink, bool keyboard, bool pointer) = 0;
    virtual void Release() = 0;
};

// The one mapping of the platform's key codes: an evdev key code (X11 key code - 8) to its
// set-1 scan code. Lock keys are included; keys without a set-1 code give nothing.
std::optional<ScanCode> ScanCodeOfEvdev(unsigned evdevCode);

// Lock keys stay with the system while the keyboard is grabbed.
bool IsLockKey(ScanCode scan);

}  // namespace korvan::skin
