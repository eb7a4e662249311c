#pragma once
// What the update page knows: the items that can be updated (one row per device product, then the
// application), the look of a row in each of its states, the page's status line, and the state an
// update run shares with the main window. The rows' installed versions come from the attached
// devices and from the build; a row whose installed version is unknown (0) is not offered.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/DeviceCatalog.h"
#include "skin/UIDefs.h"

namespace korvan::app {

// A row's state, as the outside updater moves it.
enum class UpdateState : int {
    Latest = 0,
    NeedUpdate = 1,
    NeedUpdateToo = 2,
    DownloadWait = 3,
    Downloading = 4,
    Downloaded = 5,
    Installing = 6,
    Installed = 7,
    Failed = 8,
};
inline constexpr int kUpdateStateCount = 9;

struct UpdateStateLook {
    const char* statusKey;
    bool busy;          // the row's spinner runs
    bool okMark;        // the row's OK mark shows
    bool checkEnabled;  // the row's check box can be ticked
    bool dimmed;        // the disabled check box's name is greyed
};
inline constexpr std::array<UpdateStateLook, kUpdateStateCount> kUpdateStateLooks = {{
    {"LessUpdateText", false, false, false, true},
    {"NeedUpdateText", false, false, true, false},
    {"NeedUpdateText", false, false, true, false},
    {"DownloadWaitText", false, false, false, false},
    {"DownloadIngText", true, false, false, false},
    {"DownloadOkText", false, true, false, false},
    {"UpdateIngText", true, false, false, false},
    {"UpdateOkText", false, false, false, true},
    {"UpdateFailText", false, false, true, false},
}};
const UpdateStateLook& LookOf(UpdateState state);
// Nothing of the row is under way: the window may close. A row waiting, downloading, holding a
// download or installing keeps it open.
bool StateAllowsClosing(UpdateState state);

// The page's status line ("Update_Status_text").
enum class UpdatePageStatus : int {
    Checking = 0,
    HaveUpdates = 1,
    NoUpdateInfo = 2,
    Updating = 3,
    UpToDate = 4,  // followed by the date of the last update
    // No updater on this system: updates come with the system's packages.
    FromPackages = 5,
};
struct UpdatePageLook {
    const char* textKey;
    bool spinner;  // "update_status_ring" instead of "update_status_image"
};
inline constexpr std::array<UpdatePageLook, 6> kUpdatePageLooks = {{
    {"GetUpdateInfoText", true},
    {"HaveUpdateInfoText", false},
    {"NoUpdateInfoText", false},
    {"ISUpdateINGText", false},
    {"UpdateIsLastText", false},
    {"update_by_packages_text", false},
}};
const UpdatePageLook& LookOf(UpdatePageStatus status);

// One updatable item.
struct UpdateRow {
    int kind = 0;                 // device kind number; 0 for the application
    std::string vendor;           // maker of the firmware
    std::string model;            // firmware model code
    std::string shortName;        // short device name
    std::string nameKey;          // display name (text key)
    std::uint32_t installed = 0;  // installed version number; 0: unknown
    std::string installedText;    // as shown
    std::string newRevision;      // offered by the updater; empty: none
};

// Shared by the settings window and the main window while an update runs.
struct UpdateSession {
    bool running = false;
    int result = 0;  // 0 after a finished row, -1 after an error
};

// "1.0.3" -> 103: the dots removed, the rest read as a decimal number (0 when it is not one).
std::uint32_t ApplicationVersionNumber(std::string_view versionText);
// A HID release number (binary-coded decimal) as a revision: 0x0102 -> "1.02".
std::string RevisionText(std::uint16_t bcd);

class UpdateTable {
  public:
    // The device rows in their fixed order (keyboard, mouse, mouse pad, headset), then the
    // application with `applicationVersion` ("1.0.3").
    explicit UpdateTable(std::string_view applicationVersion);

    // A device's installed firmware as its cable interface reports it; 0 forgets it (detached,
    // or reached only through the receiver, which reports its own).
    void SetDeviceVersion(catalog::Product product, std::uint16_t bcd);
    // The rows that take part in the update page: those whose installed version is known.
    std::vector<UpdateRow> KnownRows() const;
    const UpdateRow& Application() const { return rows_.back(); }
    const std::vector<UpdateRow>& Rows() const { return rows_; }

  private:
    std::vector<UpdateRow> rows_;
};

}  // namespace korvan::app
