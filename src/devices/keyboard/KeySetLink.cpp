#include "devices/keyboard/KeySetLink.h"

#include "devices/keyboard/KeyTables.h"
#include "skin/ResourceManager.h"

namespace korvan::devices::keyboard {

void KeySetLink::Attach(panels::CKeySetControlUI& panel,
                        const std::vector<std::string>& macroNames) {
    panel_ = &panel;
    panel.BindControls();
    panel.SetDeviceKind(panels::CKeySetControlUI::kKeyboard);
    panel.SetOwnerWindow(0);
    panel.SetMacroNames(macroNames);
    panel.ResetControls();
    panel.HideEditor();
}

void KeySetLink::ShowKeyRecord(int /*keyIndex*/, const storage::KeyRecord& record, bool fnLayer) {
    if (panel_) panel_->ShowKeyRecord(record, fnLayer);
}

std::string Translated(std::string_view key) {
    return skin::CResourceManager::GetInstance().Translate(key).value_or(std::string(key));
}

void ShowKeyName(CDeviceKeyButtonUI& button, int keyIndex, const storage::KeyRecord& record,
                 bool fnLayer, std::span<const std::string> macroNames) {
    const panels::keycodes::NameSources sources{KeyNameTable(), macroNames, Translated};
    const storage::KeyAssignmentCode code = fnLayer ? record.fnEntry.code : record.baseEntry.code;
    const std::string name = panels::keycodes::DisplayName(code, fnLayer, sources);
    const std::optional<std::string_view> own = KeyTextOfIndex(keyIndex);
    const std::string ownName = own ? Translated(*own) : std::string();
    button.SetToolTip(Translated("Key_Set") + name);
    button.SetToolTipTitle(ownName);
    button.SetChanged(name != ownName);
}

}  // namespace korvan::devices::keyboard
