#pragma once
// What the keyboard object needs of the page's lighting and key assignment panels. The panels
// themselves come later; the device talks to them only through these seams.
#include <string>
#include <vector>

#include "storage/LightModes.h"
#include "storage/ProfileRecords.h"

namespace korvan::devices::keyboard {

class IKeyboardLightPanel {
  public:
    virtual ~IKeyboardLightPanel() = default;
    virtual void FillLists(const storage::LightModeLists& modes,
                           const std::vector<std::string>& customEffects,
                           const std::vector<std::string>& macroNames) = 0;
    virtual void ShowLightInfo(const storage::LightRecord& light) = 0;
    virtual void SetAudioLightInfo(const storage::AudioLightRecord& audio) = 0;
    virtual void SelectCustomGroup(int group) = 0;
    // The group chosen in the custom-mode list, -1 when none is.
    virtual int SelectedCustomGroup() const = 0;
};

class IKeyAssignmentPanel {
  public:
    virtual ~IKeyAssignmentPanel() = default;
    virtual void ShowKeyRecord(int keyIndex, const storage::KeyRecord& record, bool fnLayer) = 0;
};

}  // namespace korvan::devices::keyboard
