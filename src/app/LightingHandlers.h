#pragma once
// The main window's handlers of the keyboard page's lighting panel: each change goes to the
// keyboard object (light settings, profile, effect engine) and then to the keyboard's settings
// block; the audio colours stay on the host.
#include <cstdint>
#include <functional>
#include <optional>

#include "app/MainRoutes.h"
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
    explicit LightingHandlers(ColourDialog dialog = {}) : dialog_(std::move(dialog)) {}
    void SetColourDialog(ColourDialog dialog) { dialog_ = std::move(dialog); }

    // True when the notification was the keyboard lighting panel's (or a key of the keyboard's
    // picture on the light page) and has been handled.
    bool Handle(MainRoute route, devices::CTarnisUSBDevice& device, skin::TNotifyUI& msg,
                int index);

  private:
    using Keyboard = devices::CTarnisKeyboardDevice;
    using Panel = panels::CLightControlUI;

    void OnItemSelect(Keyboard& kb, Panel& panel, std::string_view name);
    void OnValueChanged(Keyboard& kb, Panel& panel, std::string_view name);
    void OnSelectChanged(Keyboard& kb, Panel& panel, skin::TNotifyUI& msg);
    void OnClick(Keyboard& kb, Panel& panel, skin::TNotifyUI& msg, int index);
    void OnColourEdit(Keyboard& kb, Panel& panel, std::string_view name);
    void OnAudioEdit(Keyboard& kb, Panel& panel, std::string_view name);
    // A new chosen colour: multicolour off, shown in the panel, stored and written.
    void TakeColour(Keyboard& kb, Panel& panel, std::uint32_t colour, bool unsync);
    // A new value of the audio colour being edited.
    void TakeAudioColour(Keyboard& kb, Panel& panel, std::uint32_t colour);
    void StoreAudio(Keyboard& kb, const storage::AudioLightRecord& audio);
    // Store, save, apply and write the settings block.
    void Commit(Keyboard& kb, const storage::LightRecord& light);

    ColourDialog dialog_;
};

// 0-255 from an edit's text: empty or unreadable is 0, above 255 is 255. `rewrite` tells
// whether the edit must show the value instead of what was typed.
std::uint8_t ColourComponent(std::string_view text, bool& rewrite);

}  // namespace korvan::app
