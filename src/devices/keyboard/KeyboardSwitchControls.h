#pragma once
// The keyboard page's own switches: polling rate options, Win lock, W and 6-key flags, the repeat
// rate slider, the repeat delay options with their label and the try-out field. Shows the system
// values and turns the user's changes into new values and what they ask for.
#include <functional>
#include <string_view>

#include "devices/keyboard/KeyboardConfigBlock.h"
#include "skin/Control.h"
#include "skin/Notify.h"

namespace korvan::devices::keyboard {

enum class SwitchEffect {
    None,           // not one of the switches
    Store,          // kept in the profile and shown only (repeat rate and delay)
    StoreAndWrite,  // also travels to the keyboard in the settings block
};

class KeyboardSwitchControls {
  public:
    // Finds a control of the page by name (null when the page has none).
    using Finder = std::function<skin::CControlUI*(std::string_view)>;

    explicit KeyboardSwitchControls(Finder find) : find_(std::move(find)) {}

    void Show(const SystemStages& stages) const;
    // Applies a "selectchanged" or "valuechanged" of one of the switches to `stages`.
    SwitchEffect Apply(const skin::TNotifyUI& msg, SystemStages& stages) const;

  private:
    void ShowRepeatDelay(int delay) const;
    template <typename T>
    T* Find(std::string_view name) const {
        return dynamic_cast<T*>(find_(name));
    }

    Finder find_;
};

}  // namespace korvan::devices::keyboard
