#pragma once
// CDeviceProfileUI: the profile panel of a device page. It mirrors the device kind's profile
// list in "device_profile_combo", shows the selected name in "device_profile_name_edit", carries
// the profile menu ("profile_menu_layout") and the row of function tabs, and carries out the
// list operations through storage's ProfileList. Confirmations, dialogs and the device writes
// are the main window's.
#include <filesystem>
#include <string>
#include <string_view>

#include "catalog/DeviceCatalog.h"
#include "skin/Containers.h"
#include "storage/ProfileList.h"

namespace korvan::skin {
class CComboUI;
class CBusyIndicatorUI;
}  // namespace korvan::skin

namespace korvan::panels {

class CDeviceProfileUI : public skin::CHorizontalLayoutUI {
  public:
    static constexpr std::string_view kClassName = "DeviceProfile";
    static constexpr int kItemHeight = 30;
    static constexpr int kTabCount = 8;

    std::string_view GetClass() const override { return kClassName; }
    bool IsClass(std::string_view className) const override;

    void SetDeviceKind(catalog::Product kind);
    catalog::Product GetDeviceKind() const { return kind_; }
    void SetFolders(const std::filesystem::path& deviceFolder,
                    const std::filesystem::path& defaultFile);
    // Reads the list (making "Profile1" on a first start), fills the combo, selects the stored
    // profile and shows the kind's tabs.
    storage::StoreResult InitProfiles();
    // Selects combo item `index` and stores the choice.
    storage::StoreResult SelectProfile(int index, bool notify);
    // The combo's current item (the user's choice), -1 for none.
    int GetSelectedIndex() const;
    // The identifier of the stored selection.
    const std::string& GetSelectedId() const { return list_.GetSelectedId(); }
    std::string GetEditName() const;
    void SetEditName(const std::string& name);
    void ShowMenu(bool shown);
    bool IsMenuShown() const;
    int GetProfileCount() const { return list_.GetProfileCount(); }
    std::filesystem::path GetProfileFile(int index) const { return list_.GetProfileFile(index); }
    const std::vector<std::string>& Names() const { return list_.Names(); }

    storage::StoreResult NewProfile();
    storage::StoreResult CopyProfile();
    storage::StoreResult DeleteProfile();
    storage::StoreResult ImportProfile(const std::filesystem::path& path);
    storage::StoreResult ExportProfile(const std::filesystem::path& path) const;
    storage::StoreResult ResetProfile();
    storage::Stored<storage::RenameResult> RenameProfile(const std::string& name);
    // Marks function tab n (1-8) selected; nothing unless the panel has all eight.
    void SelectTab(int n);

    // While the device takes a profile: the spinner turns and the panel takes no input.
    void SetBusy(bool busy);
    bool IsBusy() const { return busy_; }

  private:
    void FindControls();
    skin::CControlUI* Child(std::string_view name) const;
    void AppendItem(const std::string& name);
    void ShowKindTabs();

    storage::ProfileList list_;
    catalog::Product kind_ = catalog::Product::Keyboard;
    bool found_ = false;
    bool busy_ = false;
    skin::CComboUI* combo_ = nullptr;
    skin::CControlUI* nameEdit_ = nullptr;
    skin::CControlUI* menu_ = nullptr;
    skin::CBusyIndicatorUI* busyIndicator_ = nullptr;
};

}  // namespace korvan::panels
