#pragma once
// CSettingsWnd: the settings window. The language combo hands the chosen language to the main
// window; the audio line says whether the audio capture program can start; the update page lists
// the items whose installed version is known with their state, and follows the outside updater's
// messages (forwarded by the main window). Without an updater on this system the page says that
// updates come with the system's packages. Closing is refused while an update is under way.
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/SecondaryWindows.h"
#include "app/UpdateInfoItem.h"
#include "app/UpdateTable.h"
#include "skin/Window.h"
#include "storage/SharedFiles.h"

namespace korvan::app {

// To the main window: open the settings window, centred.
inline constexpr skin::UINT kMsgOpenSettings = 0x0C15;
// To the main window: every update is installed; the settings button's badge goes.
inline constexpr skin::UINT kMsgUpdateBadgeCleared = 0x0C16;

// The outside updater's events (first parameter of its message).
enum class UpdaterEvent : int { RowFinished = 1, RowFailed = 2, Error = 3, Progress = 4 };

inline constexpr const char* kUpdateTimeFileName = "updatetime.config";
// The date of the first opening as "%d-%d-%d"; written only when the file does not hold one.
// Empty when the file can neither be read nor written.
std::string EnsureUpdateTime(const std::filesystem::path& file, const std::tm& today);

// What the window's audio line says about the audio capture program: nothing (the program
// has none), that it serves the sound-driven light modes, or that it cannot start.
enum class AudioCaptureStatus { None, Ready, CannotStart };

// The DPIs the window takes from the main window; any other gives "SET_WND DPI SET ERROR" and 96.
int SettingsWndDpi(int ownerDpi);

struct SettingsWndParams {
    int languageIndex = -1;
    std::vector<storage::LanguageEntry> languages;
    // The rows whose installed version is known.
    std::vector<UpdateRow> rows;
    std::filesystem::path updateTimeFile;
    // Shared with the main window; must outlive the window.
    UpdateSession* session = nullptr;
    // An updater reports to this program; otherwise the page says where updates come from.
    bool updaterPresent = false;
    // The updater's registered message (0: none).
    skin::UINT updaterMessage = 0;
    std::function<std::tm()> today;
    AudioCaptureStatus audioCapture = AudioCaptureStatus::None;
};

class CSettingsWnd final : public skin::WindowImplBase {
  public:
    static constexpr const char* kSkinFile = "XML/SetWnd.xml";
    static constexpr int kWidth = 630;
    static constexpr int kHeight = 572;
    static constexpr int kMarginRight = 30;
    static constexpr int kOffsetTop = 60;

    explicit CSettingsWnd(SettingsWndParams params);
    ~CSettingsWnd() override;

    // Builds the window, hidden, over the main window at its DPI: centred, or at the main
    // window's right edge below its title.
    bool Open(const skin::WindowImplBase& owner, bool centred);

    std::string_view GetWindowClassName() const override { return "SetWnd"; }
    std::string GetSkinFile() override { return kSkinFile; }
    std::unique_ptr<skin::CControlUI> CreateControl(std::string_view className) override;
    void InitWindow() override;
    void Notify(skin::TNotifyUI& msg) override;
    skin::LRESULT HandleCustomMessage(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                                      bool& handled) override;

    // For the updater's counterpart: what it offers for a row and how far the row has come.
    void OfferRevision(int row, std::string revision);
    void SetRowState(int row, UpdateState state);
    void SetPageStatus(UpdatePageStatus status);

    int RowCount() const { return static_cast<int>(items_.size()); }
    CUpdateInfoListItemUI* Item(int row) const;
    UpdatePageStatus PageStatus() const { return status_; }
    const std::string& LastUpdateDate() const { return lastUpdate_; }
    // Whether every row lets the window close.
    bool MayClose() const;

  protected:
    skin::LRESULT OnClose(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                          bool& handled) override;
    skin::LRESULT OnDestroy(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                            bool& handled) override;

  private:
    void FillLanguages();
    void FillRows();
    void ShowAudioCapture();
    void OnClick(skin::CControlUI& sender);
    // The close box or Escape: a refusal is explained.
    void UserClose();
    void OnTicked();
    void ShowStartButton(bool shown);
    void StartUpdate();
    void OnUpdaterMessage(skin::WPARAM event, skin::LPARAM value);
    // The first ticked row that has not finished.
    CUpdateInfoListItemUI* CurrentRow() const;
    void ShowUpdatePage(int page);
    void RestoreSize();
    void RefreshTexts();

    SettingsWndParams params_;
    std::vector<CUpdateInfoListItemUI*> items_;  // owned by the tree
    UpdatePageStatus status_ = UpdatePageStatus::FromPackages;
    std::string lastUpdate_;
    skin::WindowHandle owner_ = 0;
    skin::Rect ownerRect_;
    int dpi_ = 96;
    bool centred_ = true;
    // Closing asked by the user (refusal explained) rather than by the window itself.
    bool userClose_ = false;
    SecondaryWindowEntry entry_;
};

}  // namespace korvan::app
