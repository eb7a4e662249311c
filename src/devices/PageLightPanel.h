#pragma once
// What the mouse, mouse pad and headset objects need of their page's lighting panel, and the
// seam over the page's own CLightControlUI: the device's kind, its modes with the slider maxima,
// and its light settings on every refresh.
#include <string>
#include <vector>

#include "storage/LightModes.h"
#include "storage/ProfileRecords.h"

namespace korvan::panels {
class CLightControlUI;
}

namespace korvan::devices {

class ILightPanel {
  public:
    virtual ~ILightPanel() = default;
    virtual void FillLists(const storage::LightModeLists& modes,
                           const std::vector<std::string>& customEffects,
                           const std::vector<std::string>& macroNames) = 0;
    virtual void ShowLightInfo(const storage::LightRecord& light) = 0;
};

class PageLightPanel final : public ILightPanel {
  public:
    // `kind`: the panel's device kind (2 mouse, 3 mouse pad, 4 or 7 headset).
    PageLightPanel(panels::CLightControlUI& panel, int kind) : panel_(panel), kind_(kind) {}

    void FillLists(const storage::LightModeLists& modes, const std::vector<std::string>&,
                   const std::vector<std::string>&) override;
    void ShowLightInfo(const storage::LightRecord& light) override;

  private:
    panels::CLightControlUI& panel_;
    int kind_;
};

}  // namespace korvan::devices
