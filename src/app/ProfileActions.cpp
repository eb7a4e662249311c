#include "app/ProfileActions.h"

#include <json/value.h>

#include "app/UserPrompts.h"
#include "devices/DeviceBase.h"
#include "panels/DeviceProfile.h"
#include "platform/DebugLog.h"
#include "skin/PaintManager.h"
#include "skin/ResourceManager.h"
#include "storage/AtomicFile.h"
#include "storage/JsonAccess.h"
#include "storage/JsonFileHelper.h"
#include "storage/ProfileKinds.h"

namespace korvan::app {
namespace {

using storage::StoreStatus;

// Macro download results: all fitted, the library could not be read; anything else is the
// count of what did not fit.
constexpr int kMacrosWritten = 0;
constexpr int kMacrosUnreadable = -1;

bool HasKeysAndMacros(const devices::CTarnisUSBDevice& device) {
    return device.Product() == catalog::Product::Keyboard ||
           device.Product() == catalog::Product::Mouse;
}

void HideKeyAssignment(devices::CTarnisUSBDevice& device) {
    if (skin::CPaintManagerUI* manager = device.GetManager())
        if (skin::CControlUI* layout = manager->FindSubControlByName(&device, "keyset_layout"))
            layout->SetVisible(false);
}

}  // namespace

std::string DialogTitle(std::string_view key) {
    return skin::CResourceManager::GetInstance().Translate(key).value_or(std::string(key));
}

void ProfileActions::OnClick(devices::CTarnisUSBDevice& device, std::string_view control) {
    panels::CDeviceProfileUI* panel = device.ProfilePanel();
    if (!panel || panel->IsBusy() || !context_.prompts) return;
    panels::IUserPrompts& prompts = *context_.prompts;
    if (control == "profile_fun_spread_btn") {
        panel->ShowMenu(!panel->IsMenuShown());
    } else if (control == "device_add_btn") {
        if (!prompts.Confirm("message_text_27")) return;
        const storage::StoreResult made = panel->NewProfile();
        if (made.Status() == StoreStatus::Refused)
            prompts.Tell("message_profile_limit_text");
        else if (!made)
            prompts.Tell("message_profile_write_failed_text");
        else
            prompts.Report("message_profile_added_text");
    } else if (control == "device_copy_btn") {
        if (!prompts.Confirm("message_text_26")) return;
        if (!panel->CopyProfile())
            prompts.Tell("message_profile_write_failed_text");
        else
            prompts.Report("message_profile_added_text");
    } else if (control == "device_sub_btn") {
        if (!prompts.Confirm("message_text_29")) return;
        Delete(device, *panel);
    } else if (control == "device_reset_btn") {
        Reset(device, *panel);
    } else if (control == "device_import_btn") {
        Import(device, *panel);
    } else if (control == "device_export_btn") {
        Export(*panel);
    } else if (control == "device_profile_edit_save_btn") {
        Rename(*panel);
    }
}

void ProfileActions::Delete(devices::CTarnisUSBDevice& device, panels::CDeviceProfileUI& panel) {
    const storage::StoreResult deleted = panel.DeleteProfile();
    if (deleted.Status() == StoreStatus::Refused) {
        context_.prompts->Tell("message_profile_last_text");
        return;
    }
    if (deleted.Status() == StoreStatus::WriteFailed) {
        context_.prompts->Tell("message_profile_write_failed_text");
        return;
    }
    context_.prompts->Report("message_profile_deleted_text");
    // The device's profile file is gone: it takes the profile now selected.
    WriteBusy(device, panel, [this, &device] { TakeProfile(device); });
}

void ProfileActions::Rename(panels::CDeviceProfileUI& panel) {
    // An empty name is refused with the blank name's message, not ignored.
    const auto renamed = panel.RenameProfile(panel.GetEditName());
    if (renamed.result.Status() == StoreStatus::WriteFailed)
        context_.prompts->Tell("message_profile_write_failed_text");
    else if (renamed.value == storage::RenameResult::Duplicate)
        context_.prompts->Tell("message_text_5");
    else if (renamed.value == storage::RenameResult::Blank)
        context_.prompts->Tell("message_text_25");
    else
        context_.prompts->Report("message_profile_renamed_text");
}

void ProfileActions::Import(const devices::CTarnisUSBDevice& device,
                            panels::CDeviceProfileUI& panel) {
    if (panel.GetSelectedId().empty() || !context_.dialogs) return;
    const auto path = context_.dialogs->ChooseOpen(DialogTitle("profile_import_title"), kFilter);
    if (!path || path->empty()) return;
    // A profile file parses, fits the size limit and names itself; anything else changes
    // nothing and says so.
    const storage::JsonFileHelper files;
    const auto document = files.ReadJsonFile(*path, storage::FileRole::External);
    const bool isProfile = document.result && document.value.isObject() &&
                           document.value.isMember("profilename") &&
                           document.value.isMember("profileUUID");
    if (!isProfile) {
        platform::DebugOutput("app: profile import refused: " + (document.result
                                                                     ? std::string("not a profile")
                                                                     : document.result.Reason()));
        context_.prompts->Tell("message_profile_import_refused_text");
        return;
    }
    // Another product's profile would run that product's settings here.
    if (!storage::ProfileFitsProduct(document.value, device.Product())) {
        platform::DebugOutput("app: profile import refused: made for another device");
        context_.prompts->Tell("message_profile_other_device_text");
        return;
    }
    if (const storage::StoreResult imported = panel.ImportProfile(*path); !imported) {
        platform::DebugOutput("app: profile import failed: " + imported.Reason());
        context_.prompts->Tell(imported.Status() == StoreStatus::WriteFailed
                                   ? "message_profile_write_failed_text"
                                   : "message_profile_import_refused_text");
        return;
    }
    context_.prompts->Report("message_profile_imported_text");
}

void ProfileActions::Export(panels::CDeviceProfileUI& panel) {
    if (panel.GetSelectedId().empty() || !context_.dialogs) return;
    const int selected = panel.GetSelectedIndex();
    const std::string suggested = selected >= 0 && selected < static_cast<int>(panel.Names().size())
                                      ? panel.Names()[static_cast<std::size_t>(selected)] + ".json"
                                      : std::string("profile.json");
    const auto path =
        context_.dialogs->ChooseSave(DialogTitle("profile_export_title"), kFilter, suggested);
    if (!path || path->empty()) return;
    if (const storage::StoreResult exported = panel.ExportProfile(*path); !exported) {
        platform::DebugOutput("app: profile export failed: " + exported.Reason());
        context_.prompts->Tell("message_profile_export_failed_text");
        return;
    }
    context_.prompts->Report("message_profile_exported_text");
}

void ProfileActions::Reset(devices::CTarnisUSBDevice& device, panels::CDeviceProfileUI& panel) {
    if (!context_.prompts->Confirm("message_text_22")) return;
    if (!context_.paletteFile.empty()) storage::RemoveStoredFile(context_.paletteFile);
    if (const storage::StoreResult reset = panel.ResetProfile(); !reset) {
        platform::DebugOutput("app: profile reset failed: " + reset.Reason());
        context_.prompts->Tell("message_profile_write_failed_text");
        return;
    }
    WriteBusy(device, panel, [this, &device] { WriteAfterReset(device); });
}

void ProfileActions::SwitchProfile(devices::CTarnisUSBDevice& device) {
    panels::CDeviceProfileUI* panel = device.ProfilePanel();
    if (!panel || panel->IsBusy()) return;
    panel->SelectProfile(panel->GetSelectedIndex(), false);
    WriteBusy(device, *panel, [this, &device] { TakeProfile(device); });
}

void ProfileActions::WriteBusy(devices::CTarnisUSBDevice& device, panels::CDeviceProfileUI& panel,
                               std::function<void()> write) {
    panel.SetBusy(true);
    skin::IMessageLoop* loop = skin::CPaintManagerUI::GetMessageLoop();
    auto run = [&device, &panel, write = std::move(write)] {
        write();
        panel.SetBusy(false);
        platform::DebugOutput("app: profile written to " + std::string(device.Facts().name));
    };
    if (loop)
        loop->Post(std::move(run));
    else
        run();
}

void ProfileActions::TakeProfile(devices::CTarnisUSBDevice& device) {
    panels::CDeviceProfileUI* panel = device.ProfilePanel();
    if (!panel || panel->GetSelectedId().empty()) return;
    device.SetProfileName(panel->GetSelectedId());
    device.LoadProfile();
    device.PruneMacroAssignments();
    device.RefreshLightPanel();
    WriteSettings(device);
    if (HasKeysAndMacros(device)) WriteMacrosAndKeys(device);
}

void ProfileActions::WriteAfterReset(devices::CTarnisUSBDevice& device) {
    if (device.Product() == catalog::Product::Keyboard) {
        // The keyboard's own reset also writes the reset custom group, scaled by each key's
        // alpha, whatever the mode: else the keys keep the colours painted before the reset.
        device.ResetToDefaults();
    } else {
        device.LoadProfile();
        device.RefreshLightPanel();
    }
    WriteSettings(device);
    if (!HasKeysAndMacros(device)) return;
    if (device.Product() == catalog::Product::Keyboard) HideKeyAssignment(device);
    WriteMacrosAndKeys(device);
    if (device.Product() == catalog::Product::Mouse) HideKeyAssignment(device);
}

void ProfileActions::WriteSettings(devices::CTarnisUSBDevice& device) {
    const ScreenSize screen = context_.screen ? context_.screen() : ScreenSize{};
    const int result = device.WriteSettings(0, 0, 1, screen.width, screen.height);
    // 0: no channel open, the profile waits for the device; below 0: the device did not take it.
    if (result < 0) {
        platform::DebugOutputF("app: settings write failed (%d)", result);
        context_.prompts->Tell("message_profile_device_failed_text");
    }
}

bool ProfileActions::WriteMacrosAndKeys(devices::CTarnisUSBDevice& device) {
    const int result = device.WriteMacros(device.LoadMacroLibrary());
    if (result == kMacrosUnreadable) {
        context_.prompts->Tell("message_text_7");
    } else if (result != kMacrosWritten) {
        context_.prompts->TellText(FormatCount("message_text_16", result));
        return false;
    }
    device.WriteCurrentKeyMaps(0);
    return true;
}

}  // namespace korvan::app
