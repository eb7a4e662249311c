#include "app/MacroPageRoutes.h"

#include "app/ProfileActions.h"
#include "devices/DeviceBase.h"
#include "devices/keyboard/KeyboardDevice.h"
#include "platform/DebugLog.h"
#include "skin/PaintManager.h"
#include "storage/MacroLibrary.h"
#include "storage/ProfileList.h"

namespace korvan::app {

MacroPageRoutes::MacroPageRoutes(Context context) : context_(std::move(context)) {
    if (context_.grab) hook_ = std::make_unique<panels::CDeviceHook>(*context_.grab);
}

MacroPageRoutes::~MacroPageRoutes() = default;

panels::CMacroControlUI* MacroPageRoutes::PageOf(devices::CTarnisUSBDevice* device) {
    if (!device || !device->GetManager()) return nullptr;
    return dynamic_cast<panels::CMacroControlUI*>(
        device->GetManager()->FindSubControlByClass(device, panels::CMacroControlUI::kClassName));
}

std::uint64_t MacroPageRoutes::Now() const {
    return context_.now ? context_.now() : 0;
}

bool MacroPageRoutes::InstallHook(int mode) {
    return hook_ && hook_->Install(mode, context_.window, true, true) == 1;
}

void MacroPageRoutes::UninstallHook() {
    if (hook_) hook_->Uninstall();
}

void MacroPageRoutes::LockShell(bool locked) {
    if (context_.lockShell) context_.lockShell(locked);
}

void MacroPageRoutes::ShowMessage(std::string_view textKey) {
    if (context_.dialogs) context_.dialogs->Notice(textKey);
}

void MacroPageRoutes::Handle(devices::CTarnisUSBDevice* device, skin::TNotifyUI& msg) {
    panels::CMacroControlUI* page = PageOf(device);
    if (!page || !msg.pSender) return;
    page->SetHost(this);
    const std::string& name = msg.pSender->GetName();
    if (name == "macro_name_list") {
        page->ShowSelectedMacro();
    } else if (name == "macro_delay") {
        page->OnDelayEdited(*msg.pSender);
    } else if (name == "macro_btn_name_add") {
        if (context_.dialogs && !context_.dialogs->Confirm("message_text_28")) return;
        if (!page->NewMacro().empty()) device->PruneMacroAssignments();
    } else if (name == "macro_btn_name_sub") {
        DeleteSelectedMacro(*device, *page);
    } else if (name == "macro_btn_name_edit") {
        int index = -1;
        const std::string result = page->RenameMacro(index);
        if (index < 0) return;
        if (result.empty()) ShowMessage("message_text_5");
    } else if (name == "macro_btn_import") {
        if (!context_.files) return;
        const auto path = context_.files->ChooseOpen(DialogTitle("macro_import_title"),
                                                     panels::kMacroFileFilter);
        if (!path) return;
        const storage::Stored<std::string> imported = page->ImportMacro(*path);
        if (!imported.result) {
            platform::DebugOutput("app: macro import refused: " + imported.result.Reason());
            ShowMessage(imported.result.Status() == storage::StoreStatus::Refused &&
                                page->Library().Entries().size() >=
                                    static_cast<std::size_t>(storage::MacroLibrary::kMaxMacros)
                            ? "macro_full_text"
                            : "macro_import_failed_text");
        }
    } else if (name == "macro_btn_export") {
        if (page->GetSelectedMacro() < 0 || !context_.files) return;
        const std::string suggested =
            page->Library().Entries()[static_cast<std::size_t>(page->GetSelectedMacro())].name +
            ".mac";
        const auto path =
            context_.files->ChooseSave(DialogTitle("macro_export_title"),
                                       panels::kMacroFileFilter, suggested);
        if (path && !page->ExportMacro(*path)) ShowMessage("macro_export_failed_text");
    } else {
        page->OnControl(name);
    }
}

void MacroPageRoutes::DeleteSelectedMacro(devices::CTarnisUSBDevice& device,
                                          panels::CMacroControlUI& page) {
    if (context_.dialogs && !context_.dialogs->Confirm("message_text_4")) return;
    const int macro = page.GetSelectedMacro();
    if (macro < 0) return;
    auto* keyboard = dynamic_cast<devices::CTarnisKeyboardDevice*>(&device);
    std::vector<storage::KeyRecord> keys;
    if (keyboard) {
        keys = keyboard->Keys();
        if (storage::KeyListUsesMacro(keys, macro) && context_.dialogs &&
            !context_.dialogs->Confirm("message_text_2"))
            return;
    }
    if (page.DeleteMacro() < 0) return;
    // The device's other profiles keep their keys on the same macros.
    storage::ProfileList profiles;
    profiles.SetDeviceKind(device.Facts().product);
    profiles.SetFolders(device.DeviceFolder(), device.DefaultProfileFile());
    if (profiles.InitProfiles())
        storage::RepairMacroReferencesInProfiles(profiles, device.ProfileData(), macro);
    if (keyboard) {
        // Keys on the deleted macro take their default back; later macros move down by one.
        const std::vector<storage::KeyRecord> before = keys;
        if (storage::RepairMacroReferences(keys, macro)) {
            const int selected = keyboard->SelectedKey();
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (keys[i] == before[i]) continue;
                keyboard->SelectKey(static_cast<int>(i));
                keyboard->StoreKeyRecord(keys[i]);
            }
            keyboard->SelectKey(selected);
        }
    }
    device.PruneMacroAssignments();
}

bool MacroPageRoutes::HandleMessage(devices::CTarnisUSBDevice* device, skin::UINT msg,
                                    skin::WPARAM wParam, skin::LPARAM lParam) {
    if (msg == kMsgSingleKeyHook) {
        if (wParam == 1) {
            if (!InstallHook(panels::kHookSingleKey)) ShowMessage("macro_grab_failed_text");
        } else if (wParam == 0) {
            UninstallHook();
        }
        return true;
    }
    bool mouse = false;
    const int placement = panels::PlacementOfMessage(msg, &mouse);
    if (placement < 0) return false;
    panels::CMacroControlUI* page = PageOf(device);
    if (!page || lParam == 0) return true;
    const auto where = static_cast<panels::Placement>(placement);
    if (mouse) {
        skin::RawPointer pointer;
        if (panels::RawPointerOf(wParam, *reinterpret_cast<const panels::MouseHookRecord*>(lParam),
                                 pointer))
            page->RecordMouse(where, pointer);
    } else {
        page->RecordKey(
            where,
            panels::RawKeyOf(wParam, *reinterpret_cast<const panels::KeyHookRecord*>(lParam)));
    }
    return true;
}

void MacroPageRoutes::OnMenuCommand(devices::CTarnisUSBDevice* device, std::string_view command) {
    if (panels::CMacroControlUI* page = PageOf(device)) {
        page->SetHost(this);
        page->MenuCommand(command);
    }
}

}  // namespace korvan::app
