#include "panels/KeySetControl.h"

#include <charconv>

#include "skin/PaintManager.h"

namespace korvan::panels {
namespace {

using storage::KeyAssignmentCode;
using storage::KeyRecord;
namespace kc = keycodes;

constexpr std::uint8_t kModifierMask[CKeySetControlUI::kModifierOptions] = {0, 1, 2, 4, 8};

void Select(skin::CComboUI* combo, int index) {
    if (combo) combo->SelectItem(index, false, false);
}

int Selected(const skin::CComboUI* combo) {
    return combo ? combo->GetCurSel() : -1;
}

void SetNumber(skin::CEditUI* edit, int value) {
    if (edit) edit->SetText(std::to_string(value));
}

}  // namespace

bool CKeySetControlUI::IsClass(std::string_view className) const {
    return className == kClassName || CHorizontalLayoutUI::IsClass(className);
}

template <typename T>
T* CKeySetControlUI::Find(std::string_view name) const {
    skin::CPaintManagerUI* manager = GetManager();
    if (!manager) return nullptr;
    return dynamic_cast<T*>(
        manager->FindSubControlByName(const_cast<CKeySetControlUI*>(this), name));
}

bool CKeySetControlUI::BindControls() {
    layout_ = Find<skin::CControlUI>("keyset_layout");
    function_ = Find<skin::CComboUI>("keyset_function_combo");
    pages_ = Find<skin::CTabLayoutUI>("function_switch_tablayout");
    buttons_ = {
        Find<skin::CControlUI>("key_butt_keydefalut"), Find<skin::CControlUI>("key_butt_keysave"),
        Find<skin::CControlUI>("key_butt_keycancel"), Find<skin::CControlUI>("key_butt_prosave")};
    mouseKey_ = Find<skin::CComboUI>("keyset_mousekey_combo");
    swingDir_ = Find<skin::CComboUI>("keyset_mouseswing_combo");
    swingNum_ = Find<skin::CEditUI>("keyset_mouseswing_num_edit");
    swingDelay_ = Find<skin::CEditUI>("keyset_mouseswing_delay_edit");
    swingSpeed_ = Find<skin::CEditUI>("keyset_mouseswing_speed_edit");
    wheelDir_ = Find<skin::CComboUI>("keyset_mousewheel_combo");
    wheelNum_ = Find<skin::CEditUI>("keyset_mousewheel_num_edit");
    wheelDelay_ = Find<skin::CEditUI>("keyset_mousewheel_delay_edit");
    wheelSpeed_ = Find<skin::CEditUI>("keyset_mousewheel_speed_edit");
    dpi_ = Find<skin::CComboUI>("keyset_mousedpi_combo");
    fireInterval_ = Find<skin::CEditUI>("keyset_mousefire_interval_edit");
    fireShots_ = Find<skin::CEditUI>("keyset_mousefire_num_edit");
    captured_ = Find<skin::CEditUI>("keyset_keyboard_text_edit");
    for (int m = 0; m < kModifierOptions; ++m)
        modifiers_[static_cast<std::size_t>(m)] =
            Find<skin::COptionUI>("key_ComBox_check_" + std::to_string(m));
    for (int n = 0; n < kc::kVirtualKeyCount; ++n)
        virtualKeys_[static_cast<std::size_t>(n)] =
            Find<skin::COptionUI>("keyboard_key_" + std::to_string(n));
    media_ = Find<skin::CComboUI>("keyset_media_combo");
    system_ = Find<skin::CComboUI>("keyset_system_combo");
    macro_ = Find<skin::CComboUI>("keyset_macro_combo");
    runMode_ = Find<skin::CComboUI>("keyset_macro_over_combo");
    repeatArea_ = Find<skin::CControlUI>("keyset_macro_cycle_layout");
    repeatCount_ = Find<skin::CEditUI>("keyset_macro_cycle_edit");
    gunKey_ = Find<skin::CComboUI>("keyset_gunkey_combo");
    combination_ = Find<skin::CComboUI>("keyset_combokey_combo");
    busy_ = Find<skin::CBusyIndicatorUI>("keyset_busy");

    bool all = layout_ && function_ && pages_ && mouseKey_ && swingDir_ && swingNum_ &&
               swingDelay_ && swingSpeed_ && wheelDir_ && wheelNum_ && wheelDelay_ && wheelSpeed_ &&
               dpi_ && fireInterval_ && fireShots_ && captured_ && media_ && system_ && macro_ &&
               runMode_ && repeatArea_ && repeatCount_ && gunKey_ && combination_;
    for (auto* b : buttons_) all = all && b;
    for (auto* m : modifiers_) all = all && m;
    for (auto* v : virtualKeys_) all = all && v;
    return all;
}

void CKeySetControlUI::SetDeviceKind(int kind) {
    kind_ = kind;
    if (!function_) return;
    for (int i = 0; i < function_->GetCount(); ++i) {
        skin::CControlUI* item = function_->GetItemAt(i);
        const std::string& data = item->GetUserData();
        const bool mouseOnly =
            data == std::to_string(kc::kDpi) || data == std::to_string(kc::kGunKey);
        item->SetVisible(!(kind == kKeyboard && mouseOnly));
    }
}

void CKeySetControlUI::SetMacroNames(const std::vector<std::string>& names) {
    macroCount_ = names.size();
    if (!macro_) return;
    macro_->RemoveAll();
    for (const std::string& name : names) {
        skin::IListItemUI* item = macro_->AddItem(name, {}, 30);
        // Macro names are the user's own, never text keys.
        if (item) item->AsControl()->SetText(name);
    }
    macro_->SelectItem(-1, false, false);
}

int CKeySetControlUI::Number(const skin::CControlUI* edit) {
    if (!edit) return 0;
    const std::string text = edit->GetText();
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Not a number counts as 0.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

int CKeySetControlUI::SelectedCategory() const {
    const int sel = Selected(function_);
    if (sel < 0) return -1;
    const std::string& data = function_->GetItemAt(sel)->GetUserData();
    int value = 0;
    const auto [end, error] = std::from_chars(data.data(), data.data() + data.size(), value);
    // An item without a number restores the default.
    return error == std::errc() && end == data.data() + data.size() ? value : kc::kRestoreDefault;
}

int CKeySetControlUI::SelectedModifier() const {
    for (int m = 0; m < kModifierOptions; ++m)
        if (modifiers_[static_cast<std::size_t>(m)] &&
            modifiers_[static_cast<std::size_t>(m)]->IsSelected())
            return m;
    return -1;
}

std::optional<int> CKeySetControlUI::SelectedVirtualKey() const {
    for (int n = 0; n < kc::kVirtualKeyCount; ++n)
        if (virtualKeys_[static_cast<std::size_t>(n)] &&
            virtualKeys_[static_cast<std::size_t>(n)]->IsSelected())
            return n;
    return std::nullopt;
}

KeyAssignmentCode CKeySetControlUI::BuildCode(KeyAssignmentCode current, bool mouse) const {
    auto row = [](std::span<const kc::NamedCode> table, int sel) {
        return table[static_cast<std::size_t>(sel >= 0 && sel < static_cast<int>(table.size()) ? sel
                                                                                               : 0)]
            .code;
    };
    switch (SelectedCategory()) {
        case kc::kMouseButton:
            return row(kc::MouseButtons(), Selected(mouseKey_));
        case kc::kSwing:
            return kc::EncodeSwing({Selected(swingDir_) == 1 ? 1 : 0, Number(swingNum_),
                                    Number(swingDelay_), Number(swingSpeed_)});
        case kc::kWheel:
            return kc::EncodeWheel({Selected(wheelDir_) == 1 ? 1 : 0, Number(wheelNum_),
                                    Number(wheelDelay_), Number(wheelSpeed_)});
        case kc::kDpi:
            return row(kc::DpiFunctions(), Selected(dpi_));
        case kc::kRapidFire:
            return {kc::kTypeFire, static_cast<std::uint8_t>(Number(fireInterval_)),
                    static_cast<std::uint8_t>(Number(fireShots_))};
        case kc::kKeyboardKey: {
            if (!mouse)
                return kc::VirtualKeyboard()[static_cast<std::size_t>(
                    SelectedVirtualKey().value_or(0))];
            const int m = SelectedModifier();
            KeyAssignmentCode code{
                kc::kTypeKey, static_cast<std::uint8_t>(m > 0 ? 1 << (m - 1) : 0), current.value2};
            if (captured_ && captured_->GetText().empty()) code.value2 = 0;
            return code;
        }
        case kc::kMedia:
            return row(kc::MediaFunctions(), Selected(media_));
        case kc::kSystem:
            return row(kc::SystemFunctions(), Selected(system_));
        case kc::kMacro: {
            const int sel = Selected(macro_);
            // No macro chosen, or one the list no longer has: the code stays.
            if (sel < 0 || static_cast<std::size_t>(sel) >= macroCount_) return current;
            const auto index = static_cast<std::uint8_t>(sel);
            const int mode = Selected(runMode_);
            if (mode == kc::kRepeatRunMode)
                return {kc::kTypeMacroRepeat, index,
                        static_cast<std::uint8_t>(Number(repeatCount_))};
            return {kc::kTypeMacro, index, static_cast<std::uint8_t>(mode < 0 ? 0 : mode)};
        }
        case kc::kGunKey:
            return {kc::kTypeGunKey, static_cast<std::uint8_t>(std::max(0, Selected(gunKey_))), 0};
        case kc::kCombination:
            return row(kc::Combinations(), Selected(combination_));
        default:
            return record_.defaultEntry.code;
    }
}

KeyRecord CKeySetControlUI::EncodeKey(bool fnLayer) {
    storage::KeyEntry& entry = fnLayer ? record_.fnEntry : record_.baseEntry;
    entry.code = BuildCode(entry.code, false);
    return record_;
}

KeyRecord CKeySetControlUI::EncodeMouseButton() {
    record_.baseEntry.code = BuildCode(record_.baseEntry.code, true);
    return record_;
}

void CKeySetControlUI::ShowKeyRecord(const KeyRecord& record, bool fnLayer) {
    record_ = record;
    Show(fnLayer ? record_.fnEntry.code : record_.baseEntry.code);
}

void CKeySetControlUI::ShowDefault() {
    Show(record_.defaultEntry.code);
}

void CKeySetControlUI::ShowBase() {
    Show(record_.baseEntry.code);
}

void CKeySetControlUI::Show(KeyAssignmentCode code) {
    int category = -1;
    // Nothing assigned is the default too (the Fn layer of every key that was never changed);
    // without a category it could not be edited at all.
    if (code == record_.defaultEntry.code || code == KeyAssignmentCode{}) {
        category = kc::kRestoreDefault;
    } else {
        switch (code.type) {
            case kc::kTypeMouse:
                if (auto row = kc::RowOf(kc::MouseButtons(), code)) Select(mouseKey_, *row);
                category = kc::kMouseButton;
                break;
            case kc::kTypeDpi:
                if (auto row = kc::RowOf(kc::DpiFunctions(), code)) Select(dpi_, *row);
                category = kc::kDpi;
                break;
            case kc::kTypeMedia:
                if (auto row = kc::RowOf(kc::MediaFunctions(), code)) Select(media_, *row);
                category = kc::kMedia;
                break;
            case kc::kTypeSystem:
                if (auto row = kc::RowOf(kc::SystemFunctions(), code)) Select(system_, *row);
                category = kc::kSystem;
                break;
            case kc::kTypeSwing:
            case kc::kTypeWheel: {
                const bool swing = code.type == kc::kTypeSwing;
                const kc::WheelSetting s = swing ? kc::DecodeSwing(code) : kc::DecodeWheel(code);
                Select(swing ? swingDir_ : wheelDir_, s.direction);
                SetNumber(swing ? swingNum_ : wheelNum_, s.count);
                SetNumber(swing ? swingDelay_ : wheelDelay_, s.delay);
                SetNumber(swing ? swingSpeed_ : wheelSpeed_, s.speed);
                category = swing ? kc::kSwing : kc::kWheel;
                break;
            }
            case kc::kTypeFire:
                SetNumber(fireInterval_, code.value1);
                SetNumber(fireShots_, code.value2);
                category = kc::kRapidFire;
                break;
            case kc::kTypeKey:
                category = kc::kKeyboardKey;
                if (auto row = kc::VirtualKeyOf(code)) SelectVirtualKey(*row);
                if (auto row = kc::RowOf(kc::Combinations(), code)) {
                    Select(combination_, *row);
                    category = kc::kCombination;
                }
                break;
            case kc::kTypeMacro:
            case kc::kTypeMacroRepeat: {
                category = kc::kMacro;
                const bool repeat = code.type == kc::kTypeMacroRepeat;
                const bool listed = code.value1 < macroCount_;
                Select(macro_, listed ? code.value1 : -1);
                Select(runMode_, listed ? (repeat ? kc::kRepeatRunMode : code.value2) : -1);
                if (repeat) SetNumber(repeatCount_, code.value2);
                if (repeatArea_) repeatArea_->SetVisible(repeat && listed);
                break;
            }
            case kc::kTypeGunKey:
                Select(gunKey_, code.value1);
                category = kc::kGunKey;
                break;
            case kc::kTypeComboGroup:
                Select(combination_, -1);
                category = kc::kCombination;
                break;
            default:
                break;
        }
    }
    ShowCategory(category);
}

void CKeySetControlUI::ShowCategory(int category) {
    int item = -1;
    if (function_ && category >= 0)
        for (int i = 0; i < function_->GetCount(); ++i)
            if (function_->GetItemAt(i)->GetUserData() == std::to_string(category)) {
                item = i;
                break;
            }
    if (item < 0) {
        HideEditor();
        return;
    }
    if (layout_) layout_->SetVisible(true);
    function_->SelectItem(item, false, false);
    if (pages_) pages_->SelectItem(category, false);
}

void CKeySetControlUI::HideEditor() {
    if (layout_) layout_->SetVisible(false);
}

void CKeySetControlUI::SetButtonsEnabled(bool enabled) {
    for (std::size_t i = 1; i < buttons_.size(); ++i)
        if (buttons_[i]) buttons_[i]->SetEnabled(enabled);
}

void CKeySetControlUI::ResetControls() {
    Select(mouseKey_, 0);
    Select(dpi_, 0);
    if (fireInterval_) fireInterval_->SetText("50");
    if (fireShots_) fireShots_->SetText("2");
    Select(media_, 0);
    Select(system_, 0);
    Select(macro_, macroCount_ > 0 ? 0 : -1);
    Select(runMode_, 0);
    if (repeatCount_) repeatCount_->SetText("1");
    if (repeatArea_) repeatArea_->SetVisible(false);
    Select(gunKey_, 0);
    Select(combination_, 0);
}

void CKeySetControlUI::RunBusy(std::function<void()> work) {
    skin::CPaintManagerUI* manager = GetManager();
    if (!manager || pending_) {
        if (!pending_ && work) work();
        return;
    }
    pending_ = std::move(work);
    if (busy_) {
        busy_->SetVisible(true);
        busy_->Start();
    }
    manager->SetTimer(this, kBusyTimer, kBusyDelayMs);
}

void CKeySetControlUI::DoEvent(skin::TEventUI& event) {
    if (event.Type == skin::UIEvent::Timer && event.wParam == kBusyTimer) {
        if (skin::CPaintManagerUI* manager = GetManager()) manager->KillTimer(this, kBusyTimer);
        std::function<void()> work = std::move(pending_);
        pending_ = nullptr;
        if (work) work();
        if (busy_) {
            busy_->Stop();
            busy_->SetVisible(false);
        }
        return;
    }
    CHorizontalLayoutUI::DoEvent(event);
}

void CKeySetControlUI::OnFunctionChosen() {
    const int category = SelectedCategory();
    if (pages_) pages_->SelectItem(category, false);
    if (category != kc::kKeyboardKey) return;
    if (captured_) captured_->SetText("");
    for (skin::COptionUI* m : modifiers_)
        if (m) m->Selected(false, false);
}

void CKeySetControlUI::OnRunModeChosen() {
    if (repeatArea_) repeatArea_->SetVisible(Selected(runMode_) == kc::kRepeatRunMode);
}

void CKeySetControlUI::SelectModifier(int option) {
    if (option < 0 || option >= kModifierOptions) return;
    for (int m = 0; m < kModifierOptions; ++m)
        if (modifiers_[static_cast<std::size_t>(m)])
            modifiers_[static_cast<std::size_t>(m)]->Selected(m == option, false);
}

void CKeySetControlUI::SelectVirtualKey(int row) {
    if (row < 0 || row >= kc::kVirtualKeyCount) return;
    for (int n = 0; n < kc::kVirtualKeyCount; ++n)
        if (virtualKeys_[static_cast<std::size_t>(n)])
            virtualKeys_[static_cast<std::size_t>(n)]->Selected(n == row, false);
}

void CKeySetControlUI::TakeCapturedKey(KeyAssignmentCode code, bool modifier,
                                       const std::string& name, bool fnLayer) {
    const bool mouse = kind_ == kMouse;
    storage::KeyEntry& entry = mouse || !fnLayer ? record_.baseEntry : record_.fnEntry;
    if (modifier) {
        // Either side of a modifier picks its option.
        int option = 0;
        for (int m = 1; m < kModifierOptions; ++m)
            if (code.value1 & (kModifierMask[m] | kModifierMask[m] << 4)) option = m;
        SelectModifier(option);
        entry.code = BuildCode(entry.code, mouse);
        if (captured_) captured_->SetText("");
        return;
    }
    std::uint8_t mask = 0;
    if (SelectedModifier() < 0) {
        SelectModifier(0);
    } else {
        mask = BuildCode(entry.code, mouse).value1;
    }
    if (captured_) captured_->SetText(name);
    entry.code = {kc::kTypeKey, mask, code.value2};
    // On the keyboard the apply encodes the virtual keyboard: it shows the captured key too.
    if (!mouse)
        if (auto row = kc::VirtualKeyOf({kc::kTypeKey, 0, code.value2})) SelectVirtualKey(*row);
}

}  // namespace korvan::panels
