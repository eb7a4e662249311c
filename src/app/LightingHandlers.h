#pragma once
// The main window's handlers of a device page's lighting panel. The common controls (mode,
// brightness, speed, direction, multicolour, colour) work alike on every kind: each change goes
// to the device object and its profile, is applied and written as the kind's row of the light
// commit table says. The keyboard's own parts (area modes, custom groups, audio colours, the
// sound-reactive modes, painting keys) go to the keyboard; the audio colours stay on the host.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "app/MainRoutes.h"
#include "app/WindowPlacement.h"
#include "storage/ProfileRecords.h"

namespace korvan::devices {
class CTarnisUSBDevice;
class CTarnisKeyboardDevice;
}  // namespace korvan::devices

namespace korvan::panels {
class CLightControlUI;
}

namespace korvan::app {

// What the palette dialog gave back: a colour, or the seven-colour (multicolour) choice.
struct PickedColour {
    std::uint32_t colour = 0;
    bool multiColour = false;
};
// Opens the palette dialog from the current colour; none when the user closed it.
using ColourDialog = std::function<std::optional<PickedColour>(std::uint32_t current)>;

class LightingHandlers {
  public:
    // Shows the user a message by its text key.
    using Tell = std::function<void(std::string_view textKey)>;

    explicit LightingHandlers(ColourDialog dialog = {}) : dialog_(std::move(dialog)) {}
    void SetColourDialog(ColourDialog dialog) { dialog_ = std::move(dialog); }
    // The primary screen's size, which the mouse's settings carry.
    void SetScreen(std::function<ScreenSize()> screen) { screen_ = std::move(screen); }
    void SetTell(Tell tell) { tell_ = std::move(tell); }

    // True when the notification came from the lighting panel (or the LED picture) of the
    // device's own page and has been handled.
    bool Handle(MainRoute route, devices::CTarnisUSBDevice& device, skin::TNotifyUI& msg,
                int index);

  private:
    using Device = devices::CTarnisUSBDevice;
    using Keyboard = devices::CTarnisKeyboardDevice;
    using Panel = panels::CLightControlUI;

    void OnItemSelect(Device& device, Panel& panel, std::string_view name);
    void OnValueChanged(Device& device, Panel& panel, std::string_view name);
    void OnSelectChanged(Device& device, Panel& panel, skin::TNotifyUI& msg);
    void OnClick(Device& device, Panel& panel, skin::TNotifyUI& msg, int index);
    void OnColourEdit(Device& device, Panel& panel, std::string_view name);
    // The keyboard's area and custom group lists, audio colours and sensitivity.
    void OnKeyboardItemSelect(Keyboard& kb, Panel& panel, std::string_view name);
    void OnKeyboardClick(Keyboard& kb, Panel& panel, std::string_view name, int index);
    void OnAudioEdit(Keyboard& kb, Panel& panel, std::string_view name);
    // A new chosen colour: multicolour off, shown in the panel, stored and written.
    void TakeColour(Device& device, Panel& panel, std::uint32_t colour, bool unsync);
    // A new value of the audio colour being edited.
    void TakeAudioColour(Keyboard& kb, Panel& panel, std::uint32_t colour);
    void StoreAudio(Keyboard& kb, const storage::AudioLightRecord& audio);
    // Store, save, apply and write the settings.
    void Commit(Device& device, const storage::LightRecord& light);

    ColourDialog dialog_;
    std::function<ScreenSize()> screen_;
    Tell tell_;
};

// 0-255 from an edit's text: empty or unreadable is 0, above 255 is 255. `rewrite` tells
// whether the edit must show the value instead of what was typed.
std::uint8_t ColourComponent(std::string_view text, bool& rewrite);

}  // namespace korvan::app
