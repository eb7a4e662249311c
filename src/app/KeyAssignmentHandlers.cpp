#include "app/KeyAssignmentHandlers.h"

#include <algorithm>

#include "devices/keyboard/KeyTables.h"
#include "devices/keyboard/KeyboardDevice.h"
#include "panels/KeySetControl.h"
#include "panels/PanelNames.h"
#include "platform/DebugLog.h"
#include "skin/PaintManager.h"

namespace korvan::app {
namespace {

namespace kc = panels::keycodes;
using devices::CTarnisKeyboardDevice;

// Function types of the page that show the key assignment page, and the lighting page.
constexpr int kKeyPageTypes[] = {2, 6};
constexpr int kLightPageType = 1;
constexpr int kModifierRows = 8;

bool StartsWith(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}

std::string Translated(std::string_view key) {
    return devices::keyboard::Translated(key);
}

// A language text used as a format with one integer.
std::string Formatted(std::string_view key, int value) {
    const std::string format = Translated(key);
    const std::size_t at = format.find("%d");
    if (at == std::string::npos) return format;
    return format.substr(0, at) + std::to_string(value) + format.substr(at + 2);
}

}  // namespace

KeyAssignmentHandlers::KeyAssignmentHandlers(IUserNotices& notices, CaptureSwitch capture)
    : notices_(notices), capture_(std::move(capture)) {}

KeyAssignmentHandlers::Target KeyAssignmentHandlers::TargetOf(devices::CTarnisUSBDevice* device) {
    Target t;
    t.device = device;
    if (!device) return t;
    t.keyboard = dynamic_cast<CTarnisKeyboardDevice*>(device);
    if (t.keyboard) {
        t.panel = t.keyboard->KeySetPanel();
    } else if (skin::CPaintManagerUI* manager = device->GetManager()) {
        t.panel = dynamic_cast<panels::CKeySetControlUI*>(
            manager->FindSubControlByName(device, panels::kKeySetPanel));
    }
    return t;
}

bool KeyAssignmentHandlers::Handle(MainRoute route, devices::CTarnisUSBDevice* device,
                                   skin::TNotifyUI& msg, int index) {
    if (!device || !msg.pSender) return false;
    const std::string& name = msg.pSender->GetName();
    const Target t = TargetOf(device);
    if (route == MainRoute::KeyAssignment && index >= 0 && StartsWith(name, "key_") &&
        !StartsWith(name, "key_butt_")) {
        // A key of the device picture.
        const int type = device->GetFunctionType();
        if (std::find(std::begin(kKeyPageTypes), std::end(kKeyPageTypes), type) !=
            std::end(kKeyPageTypes))
            device->SelectKey(index);
        else if (type == kLightPageType && t.keyboard)
            t.keyboard->PaintCustomKey(index);
        return true;
    }
    if (!t.panel) return false;
    const bool virtualKey = StartsWith(name, "keyboard_key_");
    if (route == MainRoute::KeyboardSettings && !virtualKey &&
        !StartsWith(name, "key_ComBox_check_"))
        return false;  // the keyboard's own switches
    // Nothing changes while the device is being written.
    if (t.panel->IsBusy()) return true;
    if (route == MainRoute::KeyboardSettings) {
        // Only the option that became selected applies; its group peers report too.
        auto* option = dynamic_cast<skin::COptionUI*>(msg.pSender);
        if (!option || !option->IsSelected()) return true;
        if (virtualKey)
            t.panel->SelectVirtualKey(index);
        else
            t.panel->SelectModifier(index);
        Apply(t);
        return true;
    }
    if (route != MainRoute::KeyAssignment) return false;
    if (msg.sType == skin::notify::kClick) {
        OnButton(t, name);
        return true;
    }
    if (name == "keyset_keyboard_text_edit") {
        // Capture runs while the edit has the focus.
        if (capture_) capture_(msg.sType == skin::notify::kSetFocus);
        return true;
    }
    if (msg.sType == skin::notify::kItemSelect) {
        if (name == "keyset_function_combo") t.panel->OnFunctionChosen();
        if (name == "keyset_macro_over_combo") t.panel->OnRunModeChosen();
    }
    Apply(t);
    return true;
}

void KeyAssignmentHandlers::OnButton(const Target& t, std::string_view name) {
    if (name == "key_butt_keysave") {
        Apply(t);
    } else if (name == "key_butt_keydefalut") {
        OnDefault(t);
    } else if (name == "key_butt_keycancel") {
        OnCancel(t);
    } else if (name == "key_butt_prosave") {
        ApplyToDevice(t, false);
    }
}

void KeyAssignmentHandlers::Apply(const Target& t) {
    if (t.keyboard) {
        const storage::KeyRecord record = t.panel->EncodeKey(t.keyboard->FnLayerShown());
        t.keyboard->StoreKeyRecord(record);
        t.keyboard->RefreshKeyNames();
    } else {
        // The mouse stores through its own page.
        t.panel->EncodeMouseButton();
    }
    t.panel->SetButtonsEnabled(true);
}

void KeyAssignmentHandlers::OnDefault(const Target& t) {
    t.panel->ShowDefault();
    if (t.keyboard) {
        Apply(t);
        ApplyToDevice(t, true);
        return;
    }
    t.panel->SetButtonsEnabled(true);
}

void KeyAssignmentHandlers::OnCancel(const Target& t) {
    t.panel->ShowBase();
    t.panel->SetButtonsEnabled(false);
}

void KeyAssignmentHandlers::ApplyToDevice(const Target& t, bool enableAfter) {
    t.panel->RunBusy([this, t, enableAfter] {
        WriteToDevice(t);
        if (enableAfter) t.panel->SetButtonsEnabled(true);
    });
}

void KeyAssignmentHandlers::WriteToDevice(const Target& t) {
    devices::CTarnisUSBDevice& device = *t.device;
    int result = device.WriteMacros(device.LoadMacroLibrary());
    if (result > 0) {
        notices_.Notice(MsgText::Plain(Formatted("message_text_16", result)));
        // The chosen key takes its default back and the download is tried once more; if the
        // other keys' macros still do not fit, it stops there.
        t.panel->ShowDefault();
        Apply(t);
        result = device.WriteMacros(device.LoadMacroLibrary());
        if (result > 0) {
            notices_.Notice(MsgText::Plain(Formatted("keyset_macro_full_text", result)));
            return;
        }
    }
    if (result == -1) notices_.Notice("message_text_7");
    const int written = device.WriteCurrentKeyMaps(0);
    device.SaveProfile();
    if (t.keyboard) t.keyboard->RefreshKeyNames();
    if (written != devicelink::kResultSuccess) {
        platform::DebugOutputF("keyset: key maps not written (%d)", written);
        notices_.Notice("keyset_write_failed_text");
        return;
    }
    t.panel->SetButtonsEnabled(false);
}

void KeyAssignmentHandlers::OnHookKey(devices::CTarnisUSBDevice* device, unsigned keyMessage,
                                      std::uint8_t scanCode, bool extended) {
    if (keyMessage != skin::msg::kKeyDown && keyMessage != skin::msg::kSysKeyDown) return;
    const Target t = TargetOf(device);
    if (!t.panel || t.panel->IsBusy()) return;
    const std::optional<int> row = devices::keyboard::KeyNameRowOfScan(scanCode, extended);
    if (!row) return;
    const devices::keyboard::KeyName& key =
        devices::keyboard::KeyNameTable()[static_cast<std::size_t>(*row)];
    if (key.code.type != kc::kTypeKey) return;
    const bool fnLayer = t.keyboard && t.keyboard->FnLayerShown();
    const bool modifier = *row < kModifierRows;
    t.panel->TakeCapturedKey(key.code, modifier, Translated(key.textKey), fnLayer);
    // A key ends the capture (a modifier waits for its key).
    if (!modifier && capture_) capture_(false);
    Apply(t);
}

}  // namespace korvan::app
