#pragma once
// What the pad and headset objects need of the page's lighting panel.
#include <string>
#include <vector>

#include "storage/LightModes.h"
#include "storage/ProfileRecords.h"

namespace korvan::devices::pad {

class IPadLightPanel {
  public:
    virtual ~IPadLightPanel() = default;
    virtual void FillLists(const storage::LightModeLists& modes,
                           const std::vector<std::string>& customEffects,
                           const std::vector<std::string>& macroNames) = 0;
    virtual void ShowLightInfo(const storage::LightRecord& light) = 0;
};

}  // namespace korvan::devices::pad
