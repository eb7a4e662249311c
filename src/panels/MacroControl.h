#pragma once
// CMacroControlUI: the macro page of the keyboard and the mouse. The macro list over the device
// folder's macro library, the selected macro's event list (MacroEditor) shown row by row, and
// the recorder fed by the hook's recording messages. Every edit is saved at once.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panels/MacroEditor.h"
#include "skin/Containers.h"
#include "storage/MacroLibrary.h"

namespace korvan::skin {
class CListUI;
class CEditUI;
}  // namespace korvan::skin

namespace korvan::panels {

using skin::UINT;

// What the page needs of the window around it.
class IMacroPageHost {
  public:
    virtual ~IMacroPageHost() = default;
    // The current millisecond tick.
    virtual std::uint64_t Now() const = 0;
    // Starts (hook mode) or stops the input grab; false when the platform refused it.
    virtual bool InstallHook(int mode) = 0;
    virtual void UninstallHook() = 0;
    // Device selection and the profile panel follow the recording state.
    virtual void LockShell(bool locked) = 0;
    // Refusals and failures, as language text keys.
    virtual void ShowMessage(std::string_view textKey) = 0;
};

inline constexpr std::string_view kMacroFileFilter = "Macro Files(*.mac)";
inline constexpr std::string_view kMacroFileSpec = "*.mac;";

class CMacroControlUI : public skin::CHorizontalLayoutUI, private IEventRowsView {
  public:
    static constexpr std::string_view kClassName = "MacroControlItem";
    static constexpr UINT kRevealTimer = 4101;
    static constexpr UINT kRevealDelayMs = 50;

    CMacroControlUI();
    std::string_view GetClass() const override { return kClassName; }
    bool IsClass(std::string_view className) const override;
    void DoEvent(skin::TEventUI& event) override;

    void SetHost(IMacroPageHost* host) { host_ = host; }

    // The library.
    void SetFolder(const std::filesystem::path& folder);
    void LoadMacroList();
    int GetSelectedMacro() const;
    void ShowSelectedMacro();
    std::string NewMacro();
    int DeleteMacro();
    std::string RenameMacro(int& index);
    // Refused imports (damaged, oversized, full library) come back with their reason.
    storage::Stored<std::string> ImportMacro(const std::filesystem::path& path);
    storage::StoreResult ExportMacro(const std::filesystem::path& path) const;
    storage::StoreResult SaveMacro();
    const std::vector<std::string>& GetMacroNames() const { return library_.GetMacroNames(); }
    static storage::EncodedEvent EncodeEvent(const Json::Value& event) {
        return storage::MacroLibrary::EncodeEvent(event);
    }

    // The editor and recorder.
    void StartRecording(int recordMode, int hookMode);
    void StopRecording();
    void ReadFixedDelay();
    bool IsRecording() const { return recording_; }
    // The shown macro's file is damaged: the page says so, and its events cannot be edited.
    bool IsDamaged() const { return damaged_; }
    void RecordKey(Placement placement, const skin::RawKey& key);
    void RecordMouse(Placement placement, const skin::RawPointer& pointer);
    void InsertMouseEvent(int mouseRow);
    void MoveRow(RowMove move);
    void DeleteRow();
    void DeleteAllRows();
    void ShowEvents(const std::filesystem::path& path);
    // A command of the event list's menu; false when the name is none of them.
    bool MenuCommand(std::string_view command);
    // The page's buttons and edits by control name; false when the name is not the page's.
    bool OnControl(std::string_view name);
    // A row's delay edit lost the focus.
    void OnDelayEdited(skin::CControlUI& edit);

    MacroEditor& Editor() { return editor_; }
    storage::MacroLibrary& Library() { return library_; }

  private:
    void RowsReset() override;
    void RowInserted(int index) override;
    void RowChanged(int index) override;
    void RowRemoved(int index) override;
    void SelectionChanged(int index, bool reveal) override;

    std::unique_ptr<skin::CControlUI> BuildRow(const EventRow& row) const;
    void FillRow(skin::CControlUI& rowControl, const EventRow& row) const;
    void EditAndSave(bool changed);
    void ShowDamaged(const std::string& reason);
    // True (and the user told) while the shown macro is damaged.
    bool RefuseWhileDamaged();
    void SetMacroControlsEnabled(bool enabled);
    void ShowRecordingState(bool recording);
    void SetEnabledOf(std::string_view name, bool enabled);
    skin::CControlUI* Sub(std::string_view name) const;
    skin::CListUI* NameList() const;
    skin::CListUI* ActionList() const;
    bool TimeChecked() const;
    std::optional<skin::Rect> StopButtonRect() const;

    storage::MacroLibrary library_;
    MacroEditor editor_;
    IMacroPageHost* host_ = nullptr;
    bool recording_ = false;
    bool damaged_ = false;
};

}  // namespace korvan::panels
