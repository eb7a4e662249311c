#pragma once
// CKeySetControlUI ("KeySetControl", named "KeySetControlItem" on the pages): the key assignment
// panel. It shows the code of the key chosen on the device picture by category, and turns the
// controls back into a code for the key's record. Storing and writing the record is the
// device's; the main window's handlers drive both.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "panels/KeyCodes.h"
#include "skin/BusyIndicator.h"
#include "skin/Containers.h"
#include "skin/Edit.h"
#include "skin/Labels.h"
#include "skin/List.h"

namespace korvan::panels {

class CKeySetControlUI : public skin::CHorizontalLayoutUI {
  public:
    static constexpr std::string_view kClassName = "KeySetControl";
    static constexpr int kKeyboard = 1;
    static constexpr int kMouse = 2;
    static constexpr int kModifierOptions = 5;  // none, Ctrl, Shift, Alt, Win

    std::string_view GetClass() const override { return kClassName; }
    bool IsClass(std::string_view className) const override;

    // Finds the panel's controls by name; false when the layout lacks one.
    bool BindControls();
    // The keyboard has no DPI and no gun key category.
    void SetDeviceKind(int kind);
    int DeviceKind() const { return kind_; }
    void SetOwnerWindow(std::uintptr_t handle) { owner_ = handle; }
    void SetMacroNames(const std::vector<std::string>& names);

    void ShowKeyRecord(const storage::KeyRecord& record, bool fnLayer);
    void ShowDefault();
    void ShowBase();
    const storage::KeyRecord& Record() const { return record_; }

    // The code of the controls into the Fn or base entry of the record (keyboard).
    storage::KeyRecord EncodeKey(bool fnLayer);
    // The same for a mouse button, always into the base entry.
    storage::KeyRecord EncodeMouseButton();
    void SetButtonsEnabled(bool enabled);
    void ResetControls();
    // Hides the editing area (no key chosen).
    void HideEditor();

    // What the handlers do to the controls before they apply.
    void OnFunctionChosen();
    void OnRunModeChosen();
    void SelectModifier(int option);
    void SelectVirtualKey(int row);
    // A captured key: its code, whether it is a modifier key, and its shown name. The entry of
    // the layer edited takes it.
    void TakeCapturedKey(storage::KeyAssignmentCode code, bool modifier, const std::string& name,
                         bool fnLayer);

    // Long device work: the panel shows it is busy, lets the screen show that, then runs the
    // work on a control timer. Its notifications are to be ignored while busy.
    static constexpr unsigned kBusyTimer = 41;
    static constexpr unsigned kBusyDelayMs = 30;
    void RunBusy(std::function<void()> work);
    bool IsBusy() const { return static_cast<bool>(pending_); }
    void DoEvent(skin::TEventUI& event) override;

    // The category chosen in the function list (-1 when none).
    int SelectedCategory() const;
    std::optional<int> SelectedVirtualKey() const;

  private:
    template <typename T>
    T* Find(std::string_view name) const;
    void Show(storage::KeyAssignmentCode code);
    void ShowCategory(int category);
    storage::KeyAssignmentCode BuildCode(storage::KeyAssignmentCode current, bool mouse) const;
    int SelectedModifier() const;
    static int Number(const skin::CControlUI* edit);

    int kind_ = kKeyboard;
    std::uintptr_t owner_ = 0;
    storage::KeyRecord record_{};
    std::size_t macroCount_ = 0;

    skin::CControlUI* layout_ = nullptr;
    skin::CComboUI* function_ = nullptr;
    skin::CTabLayoutUI* pages_ = nullptr;
    std::array<skin::CControlUI*, 4> buttons_{};  // default, save, cancel, apply to device
    skin::CComboUI* mouseKey_ = nullptr;
    skin::CComboUI* swingDir_ = nullptr;
    skin::CEditUI* swingNum_ = nullptr;
    skin::CEditUI* swingDelay_ = nullptr;
    skin::CEditUI* swingSpeed_ = nullptr;
    skin::CComboUI* wheelDir_ = nullptr;
    skin::CEditUI* wheelNum_ = nullptr;
    skin::CEditUI* wheelDelay_ = nullptr;
    skin::CEditUI* wheelSpeed_ = nullptr;
    skin::CComboUI* dpi_ = nullptr;
    skin::CEditUI* fireInterval_ = nullptr;
    skin::CEditUI* fireShots_ = nullptr;
    skin::CEditUI* captured_ = nullptr;
    std::array<skin::COptionUI*, kModifierOptions> modifiers_{};
    std::array<skin::COptionUI*, keycodes::kVirtualKeyCount> virtualKeys_{};
    skin::CComboUI* media_ = nullptr;
    skin::CComboUI* system_ = nullptr;
    skin::CComboUI* macro_ = nullptr;
    skin::CComboUI* runMode_ = nullptr;
    skin::CControlUI* repeatArea_ = nullptr;
    skin::CEditUI* repeatCount_ = nullptr;
    skin::CComboUI* gunKey_ = nullptr;
    skin::CComboUI* combination_ = nullptr;
    skin::CBusyIndicatorUI* busy_ = nullptr;
    std::function<void()> pending_;
};

}  // namespace korvan::panels
