#include "panels/DeviceProfile.h"

#include <array>

#include "platform/DebugLog.h"
#include "skin/BusyIndicator.h"
#include "skin/Labels.h"
#include "skin/List.h"
#include "skin/PaintManager.h"

namespace korvan::panels {
namespace {

using catalog::Product;
using storage::StoreResult;

// Function tabs, numbered 1-8 in this order.
constexpr std::array<std::string_view, CDeviceProfileUI::kTabCount> kTabs = {
    "deng_Op_tab",   "key_Op_tab",        "macro_Op_tab", "system_Op_tab",
    "cursor_Op_tab", "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"};

// The controls that take input while the panel is idle.
constexpr std::array<std::string_view, 9> kInputs = {
    "device_profile_combo", "device_profile_name_edit", "device_profile_edit_save_btn",
    "device_add_btn",       "device_sub_btn",           "device_copy_btn",
    "device_reset_btn",     "device_import_btn",        "device_export_btn"};

}  // namespace

bool CDeviceProfileUI::IsClass(std::string_view className) const {
    return className == kClassName || CHorizontalLayoutUI::IsClass(className);
}

void CDeviceProfileUI::SetDeviceKind(Product kind) {
    kind_ = kind;
    list_.SetDeviceKind(kind);
}

void CDeviceProfileUI::SetFolders(const std::filesystem::path& deviceFolder,
                                  const std::filesystem::path& defaultFile) {
    list_.SetFolders(deviceFolder, defaultFile);
}

skin::CControlUI* CDeviceProfileUI::Child(std::string_view name) const {
    skin::CPaintManagerUI* manager = GetManager();
    return manager ? manager->FindSubControlByName(const_cast<CDeviceProfileUI*>(this), name)
                   : nullptr;
}

void CDeviceProfileUI::FindControls() {
    if (found_) return;
    combo_ = dynamic_cast<skin::CComboUI*>(Child("device_profile_combo"));
    nameEdit_ = Child("device_profile_name_edit");
    menu_ = Child("profile_menu_layout");
    busyIndicator_ = dynamic_cast<skin::CBusyIndicatorUI*>(Child("profile_busy"));
    found_ = combo_ != nullptr;
    if (!found_) platform::DebugOutput("panels: the profile panel has no device_profile_combo");
}

void CDeviceProfileUI::AppendItem(const std::string& name) {
    if (combo_) combo_->AddItem(name, name, kItemHeight);
}

StoreResult CDeviceProfileUI::InitProfiles() {
    FindControls();
    const StoreResult read = list_.InitProfiles();
    if (combo_) {
        combo_->RemoveAll();
        for (const std::string& name : list_.Names()) AppendItem(name);
    }
    const StoreResult selected = SelectProfile(list_.GetSelectedIndex(), false);
    ShowKindTabs();
    return read ? selected : read;
}

void CDeviceProfileUI::ShowKindTabs() {
    const auto show = [this](std::string_view name, bool shown) {
        if (skin::CControlUI* tab = Child(name)) tab->SetVisible(shown);
    };
    switch (kind_) {
        case Product::Keyboard:
            show("cursor_Op_tab", false);
            break;
        case Product::MousePad:
        case Product::Headset:
            for (std::string_view name :
                 {"cursor_Op_tab", "macro_Op_tab", "system_Op_tab", "key_Op_tab"})
                show(name, false);
            if (kind_ == Product::Headset)
                for (std::string_view name :
                     {"6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"})
                    show(name, true);
            break;
        default:
            break;
    }
}

StoreResult CDeviceProfileUI::SelectProfile(int index, bool notify) {
    FindControls();
    const StoreResult stored = list_.SelectProfile(index);
    const int selected = list_.GetSelectedIndex();
    if (combo_ && selected >= 0 && combo_->GetCurSel() != selected)
        combo_->SelectItem(selected, false, notify);
    if (selected >= 0) SetEditName(list_.Names()[static_cast<std::size_t>(selected)]);
    return stored;
}

int CDeviceProfileUI::GetSelectedIndex() const {
    return combo_ ? combo_->GetCurSel() : list_.GetSelectedIndex();
}

std::string CDeviceProfileUI::GetEditName() const {
    return nameEdit_ ? nameEdit_->GetText() : std::string();
}

void CDeviceProfileUI::SetEditName(const std::string& name) {
    if (nameEdit_) nameEdit_->SetText(name);
}

void CDeviceProfileUI::ShowMenu(bool shown) {
    if (!menu_) return;
    menu_->SetVisible(shown);
    // The menu takes the place of the name while it is open.
    if (skin::CControlUI* name = Child("profile_name_layout")) name->SetVisible(!shown);
}

bool CDeviceProfileUI::IsMenuShown() const {
    return menu_ && menu_->IsVisible();
}

StoreResult CDeviceProfileUI::NewProfile() {
    const storage::Stored<int> made = list_.NewProfile();
    if (made.result) AppendItem(list_.Names().back());
    return made.result;
}

StoreResult CDeviceProfileUI::CopyProfile() {
    const storage::Stored<int> made = list_.CopyProfile();
    if (made.result) AppendItem(list_.Names().back());
    return made.result;
}

StoreResult CDeviceProfileUI::ImportProfile(const std::filesystem::path& path) {
    const storage::Stored<int> made = list_.ImportProfile(path);
    if (made.result) AppendItem(list_.Names().back());
    return made.result;
}

StoreResult CDeviceProfileUI::DeleteProfile() {
    const int removed = list_.GetSelectedIndex();
    const StoreResult deleted = list_.DeleteProfile();
    if (deleted.Status() == storage::StoreStatus::Refused) return deleted;
    if (combo_ && removed >= 0 && removed < combo_->GetCount()) combo_->RemoveAt(removed);
    // The combo shows the profile the list now records as selected.
    const int next = list_.GetSelectedIndex();
    if (combo_ && next >= 0) combo_->SelectItem(next, false, false);
    if (next >= 0) SetEditName(list_.Names()[static_cast<std::size_t>(next)]);
    return deleted;
}

StoreResult CDeviceProfileUI::ExportProfile(const std::filesystem::path& path) const {
    return list_.ExportProfile(path);
}

StoreResult CDeviceProfileUI::ResetProfile() {
    return list_.ResetProfile();
}

storage::Stored<storage::RenameResult> CDeviceProfileUI::RenameProfile(const std::string& name) {
    const int selected = list_.GetSelectedIndex();
    auto renamed = list_.RenameProfile(name);
    if (renamed.value != storage::RenameResult::Renamed) return renamed;
    if (combo_ && selected >= 0) {
        if (skin::CControlUI* item = combo_->GetItemAt(selected)) {
            item->SetText(name);
            item->SetUserData(name);
        }
    }
    SetEditName(name);
    return renamed;
}

void CDeviceProfileUI::SelectTab(int n) {
    std::array<skin::COptionUI*, kTabCount> tabs{};
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        tabs[i] = dynamic_cast<skin::COptionUI*>(Child(kTabs[i]));
        if (!tabs[i]) return;
    }
    for (std::size_t i = 0; i < tabs.size(); ++i)
        tabs[i]->Selected(static_cast<int>(i) + 1 == n, false);
}

void CDeviceProfileUI::SetBusy(bool busy) {
    FindControls();
    busy_ = busy;
    for (std::string_view name : kInputs)
        if (skin::CControlUI* control = Child(name)) control->SetEnabled(!busy);
    if (busyIndicator_) {
        busyIndicator_->SetVisible(busy);
        if (busy)
            busyIndicator_->Start();
        else
            busyIndicator_->Stop();
    }
}

}  // namespace korvan::panels
