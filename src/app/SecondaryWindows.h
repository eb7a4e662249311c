#pragma once
// The secondary windows open over the main window (settings, audio styles, palette dialog), so
// that a language change reaches each of them. A secondary window announces itself to its owner
// with kMsgSecondaryOpened and leaves with kMsgSecondaryClosed (first parameter: its handle); the
// owner keeps them in a SecondaryWindows and sends kMsgLanguageChanged to each after a switch.
#include <vector>

#include "skin/UIDefs.h"

namespace korvan::app {

// To the main window with the language index as first parameter; to a secondary window without
// parameters: refresh every text and the layout.
inline constexpr skin::UINT kMsgLanguageChanged = 0x0C11;
inline constexpr skin::UINT kMsgSecondaryOpened = skin::msg::kUser + 0x300;
inline constexpr skin::UINT kMsgSecondaryClosed = skin::msg::kUser + 0x301;

class SecondaryWindows {
  public:
    void Add(skin::WindowHandle window);
    void Remove(skin::WindowHandle window);
    // The registry's side of the two messages; false for any other message.
    bool HandleMessage(skin::UINT uMsg, skin::WPARAM wParam);
    // Sends the message to every window still open, in the order they opened.
    void SendToAll(skin::UINT uMsg) const;
    const std::vector<skin::WindowHandle>& Open() const { return windows_; }

  private:
    std::vector<skin::WindowHandle> windows_;
};

// Held by a secondary window while it is open: announces it to its owner and takes it off again.
class SecondaryWindowEntry {
  public:
    SecondaryWindowEntry() = default;
    ~SecondaryWindowEntry() { Leave(); }
    SecondaryWindowEntry(const SecondaryWindowEntry&) = delete;
    SecondaryWindowEntry& operator=(const SecondaryWindowEntry&) = delete;

    void Enter(skin::WindowHandle owner, skin::WindowHandle window);
    void Leave();

  private:
    skin::WindowHandle owner_ = 0;
    skin::WindowHandle window_ = 0;
};

}  // namespace korvan::app
