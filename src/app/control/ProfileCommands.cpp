// profile list|select|new|copy|rename|delete|reset|export|import: the device page's profile
// panel worked as a person works it, so the main window's profile actions and its timer 1055 do
// the work. The panel acts on its selected profile: a command that names another one first
// chooses it in the combo and, once done, chooses again the profile the device was on. Only
// select, and deleting the device's own profile, leave the device on another profile.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/MainWnd.h"
#include "app/control/CommandRegistry.h"
#include "app/control/PageDriver.h"
#include "devices/DeviceBase.h"
#include "panels/DeviceProfile.h"
#include "skin/Edit.h"
#include "storage/TextRules.h"

namespace korvan::app::control {

namespace {

// Names of the profile panel's controls. A PageDriver on the panel finds each one by searching the
// panel's tree.
constexpr std::string_view kCombo = "device_profile_combo";
constexpr std::string_view kNameEdit = "device_profile_name_edit";
constexpr std::string_view kRenameButton = "device_profile_edit_save_btn";
constexpr std::string_view kMenuButton = "profile_fun_spread_btn";
constexpr std::string_view kNewButton = "device_add_btn";
constexpr std::string_view kCopyButton = "device_copy_btn";
constexpr std::string_view kDeleteButton = "device_sub_btn";
constexpr std::string_view kResetButton = "device_reset_btn";
constexpr std::string_view kImportButton = "device_import_btn";
constexpr std::string_view kExportButton = "device_export_btn";

using CallPtr = std::shared_ptr<CommandCall>;
using Next = std::function<void()>;

// Wraps a name in single quotes for messages, without escaping, so a quote inside the name shows
// as is.
std::string Quoted(const std::string& name) {
    return "'" + name + "'";
}

// One command on one device's profile panel.
struct ProfileJob {
    // The call this job answers; every path of a command ends in its Done or Refuse.
    CallPtr call;
    devices::CTarnisUSBDevice& device;
    panels::CDeviceProfileUI& panel;
    std::string word;         // "keyboard"
    std::string homeId = {};  // the profile the device was on when the command began
    bool menuShown = false;   // the panel's menu as the command found it
    bool failing = false;     // a refusal is on its way back home

    const std::vector<std::string>& Names() const { return panel.Names(); }
    int Count() const { return static_cast<int>(panel.Names().size()); }
    // A profile's id is its file name without the directory or extension. It is compared with
    // device.GetProfileName().
    std::string IdAt(int index) const { return panel.GetProfileFile(index).stem().string(); }
    // The position of the profile the device uses; the combo's choice when none matches.
    int CurrentIndex() const {
        // The device's profile name is matched against each file stem in list order.
        const std::string id = device.GetProfileName();
        for (int i = 0; i < Count(); ++i)
            if (IdAt(i) == id) return i;
        // When no stem matches, the combo's selection is used; Reset treats a negative result as
        // no current profile.
        return panel.GetSelectedIndex();
    }
    std::string NameAt(int index) const {
        // An out-of-range index, including -1, gives an empty name, so the list's "current" is
        // empty when nothing is selected.
        return index >= 0 && index < Count() ? Names()[static_cast<std::size_t>(index)]
                                             : std::string();
    }
    std::string ListOfNames() const {
        std::string out;
        // Names are joined with ", "; an empty list gives an empty string.
        for (const std::string& name : Names()) out += (out.empty() ? "" : ", ") + name;
        return out;
    }
    // The page has nothing pending: no profile waits for timer 1055 and no write runs.
    bool Settled() const { return !call->Window().ProfileSwitchPending() && !panel.IsBusy(); }
};
using Job = std::shared_ptr<ProfileJob>;

// ---- Answers ----

Json::Value ListJson(const ProfileJob& job) {
    const int current = job.CurrentIndex();
    Json::Value result(Json::objectValue);
    result["device"] = job.word;
    result["current"] = job.NameAt(current);
    Json::Value profiles(Json::arrayValue);
    for (int i = 0; i < job.Count(); ++i) {
        Json::Value profile(Json::objectValue);
        profile["name"] = job.NameAt(i);
        // Only the entry at CurrentIndex is marked current, so at most one is.
        profile["current"] = i == current;
        profiles.append(profile);
    }
    result["profiles"] = profiles;
    return result;
}

std::string ListText(const ProfileJob& job) {
    const int current = job.CurrentIndex();
    // The text form stars the current profile and indents the others by two spaces.
    std::string text = job.word + " profiles (* current):\n";
    for (int i = 0; i < job.Count(); ++i)
        text += (i == current ? "* " : "  ") + job.NameAt(i) + "\n";
    return text;
}

// The panel's menu back as the command found it (a busy panel ignores the menu button, so this
// runs once the page has settled).
void RestoreMenu(const ProfileJob& job) {
    // One click of the menu button toggles the menu; the result of the click is not checked.
    if (job.panel.IsMenuShown() != job.menuShown) PageDriver(job.panel).Click(kMenuButton);
}

void Answer(const Job& job, Json::Value extra, const std::string& line) {
    RestoreMenu(*job);
    Json::Value result = ListJson(*job);
    // Keys of `extra` are copied over the list, so an extra key such as "profile" is added beside
    // "device", "current" and "profiles", and a key with one of those names would replace it.
    for (const std::string& key : extra.getMemberNames()) result[key] = extra[key];
    // The text answer is the action line followed by the full profile list.
    job->call->Done(result, line + "\n" + ListText(*job));
}

// What the page told, after `what`; `fallback` when it told nothing.
std::string Reason(const ProfileJob& job, const std::string& what, const std::string& fallback) {
    // `told` holds what the page reported during the call. Its messages are joined with single
    // spaces after "what: ". Callers pass an empty fallback only once they have seen `told` is
    // non-empty.
    const std::vector<std::string>& told = job.call->Answers().told;
    if (told.empty()) return what + ": " + fallback;
    std::string reason = what + ": ";
    for (std::size_t i = 0; i < told.size(); ++i) reason += (i ? " " : "") + told[i];
    return reason;
}

// ---- Steps on the page ----

std::string LateText(const ProfileJob& job) {
    return "the " + job.word +
           "'s page stayed busy for a minute: check the device's connection, then see "
           "korvanctl profile list";
}

// `then` once the page has settled and `done` holds.
void WhenSettled(const Job& job, std::function<bool()> done, Next then) {
    // The condition is handed to call->When to re-check. With a null `done`, settling alone is
    // enough. LateText is the message given to When with the wait.
    job->call->When([job, done = std::move(done)] { return job->Settled() && (!done || done()); },
                    std::move(then), LateText(*job));
}

bool SetMenu(const ProfileJob& job, bool shown) {
    // Already shown or hidden as asked: no click.
    if (job.panel.IsMenuShown() == shown) return true;
    // Otherwise a single click must leave the menu in the wanted state.
    return PageDriver(job.panel).Click(kMenuButton) && job.panel.IsMenuShown() == shown;
}

// A button of the panel's menu clicked, the menu opened first as a person opens it.
bool Press(const ProfileJob& job, std::string_view button) {
    // The menu opens first; if it cannot be shown, the button is not clicked.
    return SetMenu(job, true) && PageDriver(job.panel).Click(button);
}

// Declared ahead because SwitchTo and Fail call each other, through ReturnHome.
void Fail(const Job& job, std::string reason);

// The device switched to the profile at `index` through the combo and timer 1055.
void SwitchTo(const Job& job, int index, Next then) {
    const std::string id = job->IdAt(index);
    // When both the device and the combo are already on the target, `then` runs at once with no
    // wait.
    if (job->device.GetProfileName() == id && job->panel.GetSelectedIndex() == index) return then();
    // Choosing in the combo only sends the selection notification. The switch itself is left to
    // the window, and the wait ends when the device reports the chosen id.
    if (!PageDriver(job->panel).Choose(kCombo, index))
        return Fail(job, "the " + job->word + "'s profile list takes no choice now: try again " +
                             "when its page is idle");
    WhenSettled(
        job, [job, id] { return job->device.GetProfileName() == id; },
        [job, then = std::move(then), name = job->NameAt(index)] {
            // Anything the page told during the switch counts as a failure, even when the device
            // reached the profile.
            if (!job->call->Answers().told.empty())
                return Fail(
                    job,
                    Reason(*job, "the " + job->word + " did not take profile " + Quoted(name), ""));
            then();
        });
}

// The position of the profile the device was on, while it exists.
std::optional<int> HomeIndex(const ProfileJob& job) {
    // Home is found by file stem, so if the command deleted the home profile there is no home
    // index.
    for (int i = 0; i < job.Count(); ++i)
        if (job.IdAt(i) == job.homeId) return i;
    return std::nullopt;
}

// Back to the profile the device was on, when it still exists.
void ReturnHome(const Job& job, Next then) {
    // With no home left, `then` runs without a switch.
    if (const std::optional<int> home = HomeIndex(*job))
        return SwitchTo(job, *home, std::move(then));
    then();
}

void Fail(const Job& job, std::string reason) {
    // A failure half way must not leave the device on a profile the command only passed by.
    if (!std::exchange(job->failing, true) && job->device.GetProfileName() != job->homeId &&
        job->Settled()) {
        // The combo's usability is checked first so that the refusal carries the original reason
        // rather than a complaint that the combo takes no choice.
        if (HomeIndex(*job) && PageDriver(job->panel).Usable(kCombo)) {
            const std::string saved = std::move(reason);
            // `told` is cleared so the check in SwitchTo sees only what the page tells during the
            // return home.
            job->call->Answers().told.clear();
            return ReturnHome(job, [job, saved] {
                RestoreMenu(*job);
                job->call->Refuse(saved);
            });
        }
    }
    // Also reached when the device is already home, the page is busy, or a return was already
    // tried.
    RestoreMenu(*job);
    job->call->Refuse(std::move(reason));
}

// The selected profile renamed through the name edit and its save button.
void RenameSelected(const Job& job, const std::string& name, Next then) {
    // The position is read before renaming, so the final check compares the new name at that same
    // position.
    const int index = job->panel.GetSelectedIndex();
    // The menu is closed, the name is typed and the save button clicked. Success needs the profile
    // at that position to carry exactly the new name, and any false step goes straight to Fail.
    if (!SetMenu(*job, false) || !PageDriver(job->panel).Type(kNameEdit, name) ||
        !PageDriver(job->panel).Click(kRenameButton) || job->NameAt(index) != name)
        return Fail(job, Reason(*job, "could not rename profile " + Quoted(job->NameAt(index)),
                                "the page took no name"));
    then();
}

// ---- Checks before anything changes ----

// The position of the profile named `name`: the exact name first, then ignoring case.
std::optional<int> Find(const ProfileJob& job, const std::string& name) {
    // An exact match wins. With "Work" and "work" both present, "work" picks the exact one, and
    // the case-insensitive pass finds only the first match when none is exact.
    for (int i = 0; i < job.Count(); ++i)
        if (job.NameAt(i) == name) return i;
    for (int i = 0; i < job.Count(); ++i)
        if (storage::EqualsIgnoreCase(job.NameAt(i), name)) return i;
    return std::nullopt;
}

std::optional<int> FindOrRefuse(const ProfileJob& job, const std::string& name) {
    std::optional<int> index = Find(job, name);
    // The refusal lists every profile name of the device.
    if (!index)
        job.call->Refuse("no profile " + Quoted(name) + " for the " + job.word + " (it has " +
                         job.ListOfNames() + "): korvanctl profile list shows them");
    return index;
}

// A name the panel takes for the profile at `self` (-1: a new profile).
bool NameAllowed(const ProfileJob& job, const std::string& name, int self) {
    const auto* edit = PageDriver(job.panel).Find<skin::CEditUI>(kNameEdit);
    // The length limit is the name edit's maximum, or 32 when the edit is not found.
    const int longest = edit ? edit->GetMaxChar() : 32;
    if (storage::IsBlank(name)) {
        job.call->Refuse("the new name is blank: give the profile a name with a visible character");
    } else if (skin::Utf8Length(name) > longest) {
        job.call->Refuse(Quoted(name) + " is longer than the " + std::to_string(longest) +
                         " characters a profile name may have: choose a shorter name");
    } else if (storage::ContainsName(job.Names(), name, self)) {
        job.call->Refuse("the " + job.word + " has a profile named " +
                         job.NameAt(*Find(job, name)) + " already: choose another name");
    } else {
        return true;
    }
    return false;
}

// Runs `run` with the call's job once the page has settled; refuses a device without a profile
// panel.
void Begin(const CallPtr& call, std::function<void(const Job&)> run) {
    devices::CTarnisUSBDevice* device = call->Device();
    // Nothing runs when the call has no device.
    if (!device) return;
    panels::CDeviceProfileUI* panel = device->ProfilePanel();
    const std::string word(DeviceWord(*device));
    if (!panel)
        return call->Refuse("the " + word + "'s page has no profile panel: this version of " +
                            "the program keeps no profiles for it");
    // The job starts with an empty homeId and with menuShown and failing false.
    auto job = std::make_shared<ProfileJob>(ProfileJob{call, *device, *panel, word});
    // Whatever a person started on the page ends first.
    WhenSettled(job, nullptr, [job, run = std::move(run)] {
        // homeId and menuShown are taken only after settling, so they describe the page once any
        // earlier action has finished.
        job->homeId = job->device.GetProfileName();
        job->menuShown = job->panel.IsMenuShown();
        run(job);
    });
}

// ---- Commands ----

void List(const CallPtr& call) {
    // List reads the panel and answers without touching the page.
    Begin(call, [](const Job& job) { job->call->Done(ListJson(*job), ListText(*job)); });
}

void Select(const CallPtr& call) {
    Begin(call, [](const Job& job) {
        const std::optional<int> index = FindOrRefuse(*job, job->call->Argument(0));
        if (!index) return;
        SwitchTo(job, *index, [job, name = job->NameAt(*index)] {
            // Select is the one command that should end on the new profile, so home becomes that
            // profile.
            job->homeId = job->device.GetProfileName();
            Answer(job, Json::Value(Json::objectValue),
                   "the " + job->word + " is on profile " + Quoted(name));
        });
    });
}

// After a click that appends a profile: its name, or the refusal.
std::optional<std::string> Appended(const Job& job, int before, const std::string& what) {
    // Growth in the count is taken as success, and the new profile is taken to be the last name.
    if (job->Count() > before) return job->Names().back();
    Fail(job, Reason(*job, what, "the page made no profile"));
    return std::nullopt;
}

// Names the profile the command appended (when a name was given), then goes home and answers.
void NameAndAnswer(const Job& job, const std::string& made, const std::string& name,
                   Json::Value extra, std::string line) {
    // The lambda captures `extra` and `line` by value because it runs after asynchronous waits.
    auto answer = [job, extra, line](const std::string& final) {
        Json::Value result = extra;
        result["profile"] = final;
        ReturnHome(job, [job, result, line, final] {
            Answer(job, result, line + " " + Quoted(final) + " on the " + job->word);
        });
    };
    // With no name given, the page's own name for the new profile is kept and the profile is not
    // selected.
    if (name.empty()) return answer(made);
    // With a name given, the new profile at the last position is selected and renamed before going
    // home.
    SwitchTo(job, job->Count() - 1,
             [job, name, answer] { RenameSelected(job, name, [name, answer] { answer(name); }); });
}

void New(const CallPtr& call) {
    Begin(call, [](const Job& job) {
        const std::string& name = job->call->Argument(0);
        // The limit is checked before any page change.
        if (job->Count() >= storage::ProfileList::kMaxNewProfiles)
            return job->call->Refuse(
                "the " + job->word + " has " + std::to_string(job->Count()) +
                " profiles, the most that can be created: delete one first (korvanctl profile "
                "delete <name>)");
        // The name is checked before the press, so a bad name changes nothing.
        if (!name.empty() && !NameAllowed(*job, name, -1)) return;
        const int before = job->Count();
        if (!Press(*job, kNewButton))
            return Fail(job, "the " + job->word + "'s page takes no new profile now: try again");
        // The count is compared right after the click, with no wait for the page to settle.
        const std::optional<std::string> made = Appended(job, before, "no profile was created");
        if (!made) return;
        NameAndAnswer(job, *made, name, Json::Value(Json::objectValue), "created profile");
    });
}

void Copy(const CallPtr& call) {
    Begin(call, [](const Job& job) {
        const std::optional<int> source = FindOrRefuse(*job, job->call->Argument(0));
        if (!source) return;
        const std::string name = job->call->Argument(1);
        if (!name.empty() && !NameAllowed(*job, name, -1)) return;
        const std::string from = job->NameAt(*source);
        // The source is selected first because the panel copies its selected profile.
        SwitchTo(job, *source, [job, name, from] {
            const int before = job->Count();
            if (!Press(*job, kCopyButton))
                return Fail(job, "the " + job->word + "'s page takes no copy now: try again");
            const std::optional<std::string> made =
                Appended(job, before, "profile " + Quoted(from) + " was not copied");
            if (!made) return;
            Json::Value extra(Json::objectValue);
            extra["from"] = from;
            NameAndAnswer(job, *made, name, extra, "copied " + Quoted(from) + " to");
        });
    });
}

void Rename(const CallPtr& call) {
    Begin(call, [](const Job& job) {
        const std::optional<int> index = FindOrRefuse(*job, job->call->Argument(0));
        if (!index) return;
        const std::string name = job->call->Argument(1);
        if (!NameAllowed(*job, name, *index)) return;
        const std::string from = job->NameAt(*index);
        SwitchTo(job, *index, [job, name, from] {
            RenameSelected(job, name, [job, name, from] {
                ReturnHome(job, [job, name, from] {
                    Json::Value extra(Json::objectValue);
                    extra["profile"] = name;
                    extra["from"] = from;
                    Answer(
                        job, extra,
                        "renamed " + Quoted(from) + " to " + Quoted(name) + " on the " + job->word);
                });
            });
        });
    });
}

void Delete(const CallPtr& call) {
    Begin(call, [](const Job& job) {
        const std::optional<int> index = FindOrRefuse(*job, job->call->Argument(0));
        if (!index) return;
        const std::string name = job->NameAt(*index);
        // The device's last profile is refused before anything changes.
        if (job->Count() <= 1)
            return job->call->Refuse(Quoted(name) + " is the " + job->word +
                                     "'s last profile and cannot be deleted: create another "
                                     "one first (korvanctl profile new)");
        SwitchTo(job, *index, [job, name] {
            const int before = job->Count();
            if (!Press(*job, kDeleteButton))
                return Fail(job, "the " + job->word + "'s page deletes nothing now: try again");
            // The device takes the profile the panel selects after the deletion.
            WhenSettled(job, nullptr, [job, name, before] {
                // After settling, the count must have dropped below its value before the click.
                if (job->Count() >= before)
                    return Fail(job, Reason(*job, "profile " + Quoted(name) + " was not deleted",
                                            "the page kept it"));
                // The deletion happened, but anything the page told still turns the answer into a
                // failure, and Fail tries to go home.
                if (!job->call->Answers().told.empty())
                    return Fail(job, Reason(*job, "deleted profile " + Quoted(name) + ", but", ""));
                // If the deleted profile was home, nothing is found and the device stays on the
                // profile the panel selected.
                ReturnHome(job, [job, name] {
                    Json::Value extra(Json::objectValue);
                    extra["profile"] = name;
                    Answer(job, extra, "deleted profile " + Quoted(name) + " of the " + job->word);
                });
            });
        });
    });
}

void Reset(const CallPtr& call) {
    Begin(call, [](const Job& job) {
        // The target defaults to the current profile and is replaced by a name search when an
        // argument is given.
        std::optional<int> index = job->CurrentIndex();
        if (!job->call->Argument(0).empty()) index = FindOrRefuse(*job, job->call->Argument(0));
        if (!index) return;
        // Reached only without an argument, when CurrentIndex fell back to a negative combo
        // selection.
        if (*index < 0)
            return job->call->Refuse("the " + job->word + " has no current profile: choose one " +
                                     "with korvanctl profile select <name>");
        const std::string name = job->NameAt(*index);
        SwitchTo(job, *index, [job, name] {
            if (!Press(*job, kResetButton))
                return Fail(job, "the " + job->word + "'s page resets nothing now: try again");
            WhenSettled(job, nullptr, [job, name] {
                if (!job->call->Answers().told.empty())
                    return Fail(job,
                                Reason(*job, "profile " + Quoted(name) + " was reset, but", ""));
                ReturnHome(job, [job, name] {
                    Json::Value extra(Json::objectValue);
                    extra["profile"] = name;
                    Answer(job, extra,
                           "profile " + Quoted(name) + " of the " + job->word +
                               " has the default settings again");
                });
            });
        });
    });
}

void Export(const CallPtr& call) {
    Begin(call, [](const Job& job) {
        const std::optional<int> index = FindOrRefuse(*job, job->call->Argument(0));
        if (!index) return;
        const std::string name = job->NameAt(*index);
        const std::filesystem::path file = job->call->Argument(1);
        SwitchTo(job, *index, [job, name, file] {
            // The path is set on the call's answers before the click, and the checks below look at
            // this same path.
            job->call->Answers().file = file;
            std::error_code error;
            // A missing file makes last_write_time report an error, so `existed` is false.
            const auto before = std::filesystem::last_write_time(file, error);
            const bool existed = !error;
            const std::string what =
                "could not export profile " + Quoted(name) + " to " + file.string();
            if (!Press(*job, kExportButton))
                return Fail(job, what + ": the page exports nothing now; try again");
            if (!job->call->Answers().told.empty()) return Fail(job, Reason(*job, what, ""));
            const auto after = std::filesystem::last_write_time(file, error);
            // Success needs the file to exist now and, if it existed before, a changed write time.
            if (error || (existed && after == before))
                return Fail(job, what + ": the page wrote no file (it offers no file dialog)");
            ReturnHome(job, [job, name, file] {
                Json::Value result(Json::objectValue);
                result["device"] = job->word;
                result["profile"] = name;
                result["file"] = file.string();
                // Unlike Answer, the export reply carries no profile list.
                RestoreMenu(*job);
                job->call->Done(result, "exported profile " + Quoted(name) + " of the " +
                                            job->word + " to " + file.string() + "\n");
            });
        });
    });
}

void Import(const CallPtr& call) {
    Begin(call, [](const Job& job) {
        const std::filesystem::path file = job->call->Argument(0);
        std::error_code error;
        // The error_code form does not throw, and a missing path or a directory is refused.
        if (!std::filesystem::is_regular_file(file, error))
            return job->call->Refuse("no file " + file.string() +
                                     ": give a profile file, as korvanctl profile export "
                                     "writes one");
        job->call->Answers().file = file;
        const int before = job->Count();
        const std::string what = "could not import " + file.string();
        if (!Press(*job, kImportButton))
            return Fail(job, what + ": the page imports nothing now; try again");
        // The imported profile is read from the end of the list. Import selects nothing, so there
        // is no return home.
        const std::optional<std::string> made = Appended(job, before, what);
        if (!made) return;
        Json::Value extra(Json::objectValue);
        extra["profile"] = *made;
        extra["file"] = file.string();
        Answer(
            job, extra,
            "imported " + file.string() + " as profile " + Quoted(*made) + " of the " + job->word);
    });
}

}  // namespace

// Each handler is registered under its two-word command.
void AddProfileCommands(CommandRegistry& registry) {
    registry.Add("profile list", List);
    registry.Add("profile select", Select);
    registry.Add("profile new", New);
    registry.Add("profile copy", Copy);
    registry.Add("profile rename", Rename);
    registry.Add("profile delete", Delete);
    registry.Add("profile reset", Reset);
    registry.Add("profile export", Export);
    registry.Add("profile import", Import);
}

}  // namespace korvan::app::control
