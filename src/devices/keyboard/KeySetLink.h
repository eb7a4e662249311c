#pragma once
// The keyboard's side of the key assignment panel: the panel behind the keyboard's seam, and
// the names of what every key does on the keyboard picture.
#include <span>
#include <string>
#include <vector>

#include "devices/DeviceKeyButton.h"
#include "devices/keyboard/KeyboardPanels.h"
#include "panels/KeySetControl.h"

namespace korvan::devices::keyboard {

class KeySetLink final : public IKeyAssignmentPanel {
  public:
    // Binds the panel's controls for the keyboard, with the library's macro names.
    void Attach(panels::CKeySetControlUI& panel, const std::vector<std::string>& macroNames);
    panels::CKeySetControlUI* Panel() const { return panel_; }
    void ShowKeyRecord(int keyIndex, const storage::KeyRecord& record, bool fnLayer) override;

  private:
    panels::CKeySetControlUI* panel_ = nullptr;
};

// The text shown for a language key (the key itself when the language has none).
std::string Translated(std::string_view key);

// One key on the picture: the tooltip names what the key does on the layer shown (after
// "Key_Set"), its title the key's own name, and the button is marked when the two differ.
void ShowKeyName(CDeviceKeyButtonUI& button, int keyIndex, const storage::KeyRecord& record,
                 bool fnLayer, std::span<const std::string> macroNames);

}  // namespace korvan::devices::keyboard
