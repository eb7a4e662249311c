#pragma once
// The keyboard's lighting-panel seam over the page's CLightControlUI.
#include "devices/keyboard/KeyboardPanels.h"
#include "panels/LightControl.h"

namespace korvan::devices::keyboard {

class LightPanelLink final : public IKeyboardLightPanel {
  public:
    explicit LightPanelLink(panels::CLightControlUI& panel) : panel_(panel) {}

    void FillLists(const storage::LightModeLists& modes,
                   const std::vector<std::string>& customEffects,
                   const std::vector<std::string>& macroNames) override;
    void ShowLightInfo(const storage::LightRecord& light) override;
    void SetAudioLightInfo(const storage::AudioLightRecord& audio) override;
    void SelectCustomGroup(int group) override { panel_.SelectCustomGroup(group); }
    int SelectedCustomGroup() const override { return panel_.CustomGroupSelection(); }

  private:
    panels::CLightControlUI& panel_;
};

}  // namespace korvan::devices::keyboard
