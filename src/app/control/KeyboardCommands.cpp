// key get/set/reset/names, fn-layer, the keyboard's polling-rate, win-lock, settings get/set and
// the keyboard's macro assign: carried out on the keyboard page's controls as a person would.
#include <algorithm>
#include <charconv>

#include "app/control/CommandRegistry.h"
#include "app/control/KeyboardWords.h"
#include "app/control/Numbers.h"
#include "app/control/PageDriver.h"
#include "app/control/PageVisit.h"
#include "devices/keyboard/KeyMapBuilder.h"
#include "devices/keyboard/KeyTables.h"
#include "devices/keyboard/KeyboardDevice.h"
#include "devices/keyboard/MacroImage.h"
#include "panels/KeySetControl.h"
#include "skin/Labels.h"
#include "skin/List.h"
#include "skin/Slider.h"
#include "storage/MacroLibrary.h"

namespace korvan::app::control {
namespace {

namespace kc = panels::keycodes;
namespace kbd = devices::keyboard;
using devices::CTarnisKeyboardDevice;
using storage::KeyAssignmentCode;
using Call = std::shared_ptr<CommandCall>;

// The key assignment controls are on the first tab and the settings controls on the second. Each
// Setting below names the tab it needs, and fn-layer is the only setting on the key tab.
constexpr std::string_view kKeyTab = "key_Op_tab";
constexpr std::string_view kSettingsTab = "system_Op_tab";

// Returns null when the call's device is not this keyboard type. The handlers return at once on
// null. AfterRead refuses with a reason before they run, so a wrapped handler only gets here with
// a keyboard.
CTarnisKeyboardDevice* Keyboard(const Call& call) {
    return dynamic_cast<CTarnisKeyboardDevice*>(call->Device());
}

// Only these exact lowercase words are accepted. Anything else, such as "ON" or "yes", gives
// nullopt so the caller can refuse it.
std::optional<bool> Switch(std::string_view word) {
    if (word == "on" || word == "true" || word == "1") return true;
    if (word == "off" || word == "false" || word == "0") return false;
    return std::nullopt;
}

// Packs the three code fields into one integer for the JSON answer, with the type in the highest
// place. For example, type 2, value1 3 and value2 4 give 2*65536 + 3*256 + 4 = 131844.
std::int64_t Packed(KeyAssignmentCode code) {
    return code.type * 65536 + code.value1 * 256 + code.value2;
}

// A language text used as a format with one integer, as the panel shows it.
std::string Formatted(std::string_view key, int value) {
    // Only the first "%d" is replaced, and a text without one is returned unchanged. For example,
    // a format "over by %d" with 3 gives "over by 3".
    const std::string format = kbd::Translated(key);
    const std::size_t at = format.find("%d");
    if (at == std::string::npos) return format;
    return format.substr(0, at) + std::to_string(value) + format.substr(at + 2);
}

// ---- keys ----

Json::Value KeyJson(const CTarnisKeyboardDevice& kb, int key, std::string* text) {
    // The key must be below Keys().size(). ChoosableKey checks this before any caller gets here.
    const storage::KeyRecord& record = kb.Keys()[static_cast<std::size_t>(key)];
    // Reports whichever layer the page shows now, so the same key answers differently after the
    // fn-layer setting is switched.
    const bool fn = kb.FnLayerShown();
    const KeyAssignmentCode code = fn ? record.fnEntry.code : record.baseEntry.code;
    // Describe compares the code with the record's default code, so a key that holds its default
    // reads as category "default".
    const kbwords::Described described =
        kbwords::Describe(code, record.defaultEntry.code, kb.MacroNames());
    Json::Value out(Json::objectValue);
    out["device"] = "keyboard";
    out["key"] = kbwords::KeyNameOf(key);
    out["layer"] = fn ? "fn" : "base";
    out["category"] = described.category;
    out["value"] = described.value;
    out["code"] = static_cast<Json::Int64>(Packed(code));
    out["default"] = described.category == "default";
    if (described.macro) out["macro"] = *described.macro;
    // The text is only built when the caller asks for it. For example, a key named Esc that
    // Describe reports as category "mouse", value "left" on the base layer gives "Esc: mouse
    // left".
    if (text) {
        *text = kbwords::KeyNameOf(key) + (fn ? " (Fn layer): " : ": ") + described.category +
                (described.value.empty() ? "" : " " + described.value) + "\n";
    }
    return out;
}

// Ends the call with the key's state read from the device at this moment. After a change, that is
// the state the page left behind.
void AnswerKey(const Call& call, const CTarnisKeyboardDevice& kb, int key) {
    std::string text;
    Json::Value json = KeyJson(kb, key, &text);
    call->Done(std::move(json), std::move(text));
}

// The key a command names, refused with the reason when it cannot be chosen on the page.
std::optional<int> ChoosableKey(const Call& call, CTarnisKeyboardDevice& kb,
                                const std::string& word) {
    // There are two refusals. The first is a word that is neither a key name nor an alias. The
    // second is a key with no position on this keyboard, or an index past its key records. That
    // second check also guards the Keys() index in KeyJson and Assign.
    const std::optional<int> key = kbwords::KeyIndexOf(word);
    if (!key) {
        call->Refuse("unknown key '" + word + "': see korvanctl key names");
        return std::nullopt;
    }
    const std::string name = kbwords::KeyNameOf(*key);
    if (kb.Positions().PositionOf(*key) == kbd::kNoPosition ||
        *key >= static_cast<int>(kb.Keys().size())) {
        call->Refuse("this keyboard has no key " + name + ": see korvanctl key names");
        return std::nullopt;
    }
    return key;
}

std::optional<int> AssignableKey(const Call& call, CTarnisKeyboardDevice& kb,
                                 const std::string& word) {
    // Adds the cases in which the panel would not change the key: the Fn key itself, a key fixed
    // on the Fn layer while that layer is shown, a page with no panel, and a panel that is still
    // writing.
    const std::optional<int> key = ChoosableKey(call, kb, word);
    if (!key) return std::nullopt;
    const std::string name = kbwords::KeyNameOf(*key);
    if (*key == kbd::kFnKeyIndex) {
        call->Refuse("the Fn key keeps its function: choose another key");
        return std::nullopt;
    }
    if (kb.FnLayerShown() && kbd::HasFixedFnFunction(*key)) {
        call->Refuse(name +
                     " has a fixed function on the Fn layer: switch the Fn layer off "
                     "(korvanctl fn-layer off) to assign its base layer");
        return std::nullopt;
    }
    panels::CKeySetControlUI* panel = kb.KeySetPanel();
    if (!panel) {
        call->Refuse("the keyboard page has no key assignment panel");
        return std::nullopt;
    }
    // A change made while the panel is busy is refused, not queued. The caller must run the
    // command again.
    if (panel->IsBusy()) {
        call->Refuse("the key page is writing the keyboard: try again in a moment");
        return std::nullopt;
    }
    return key;
}

// The macros the key list would use with `code` on the key do not fit into the keyboard: the
// panel's count of what is too much.
std::optional<int> MacroOverflow(const CTarnisKeyboardDevice& kb, int key, KeyAssignmentCode code) {
    // Non-macro codes, a zero capacity and a library that fails to load all skip the check and
    // count as fitting. Otherwise the new code is placed on the shown layer of a copy of the key
    // records. This way the size is computed for the macros the keyboard would hold after the
    // change, and the device itself is not touched.
    if (!kbd::IsMacroCode(code) || kb.MacroCapacity() == 0) return std::nullopt;
    std::vector<storage::KeyRecord> keys = kb.Keys();
    storage::KeyRecord& record = keys[static_cast<std::size_t>(key)];
    (kb.FnLayerShown() ? record.fnEntry : record.baseEntry).code = code;
    storage::MacroLibrary library;
    library.SetFolder(kb.DeviceFolder());
    if (!library.LoadMacroList()) return std::nullopt;
    const auto& entries = library.Entries();
    std::vector<kbd::MacroEvents> records;
    // For each macro index that the changed key set would use, only the number of its events is
    // kept. An entry whose events are not a JSON array counts as zero events. MacroImageSize then
    // sizes the image from these counts.
    for (const int p : kbd::UsedMacros(keys, kb.Positions(), static_cast<int>(entries.size()))) {
        const Json::Value events = library.ReadMacroEvents(entries[static_cast<std::size_t>(p)].id);
        records.emplace_back(events.isArray() ? events.size() : 0u);
    }
    const int overflow = kbd::MacroOverflow(kbd::MacroImageSize(records),
                                            static_cast<std::size_t>(kb.MacroCapacity()));
    // Only a positive overflow is reported. Zero or less means the macros fit, and the assignment
    // goes ahead.
    return overflow > 0 ? std::optional(overflow) : std::nullopt;
}

// The function list's item of a category.
std::optional<int> CategoryItem(PageDriver& page, int category) {
    // Items are matched by user data holding the category number as text, and hidden items are
    // skipped. The result is a list position, which can differ from the category number.
    auto* combo = page.Find<skin::CComboUI>("keyset_function_combo");
    if (!combo) return std::nullopt;
    for (int i = 0; i < combo->GetCount(); ++i) {
        skin::CControlUI* item = combo->GetItemAt(i);
        if (item->IsVisibleFlag() && item->GetUserData() == std::to_string(category)) return i;
    }
    return std::nullopt;
}

// The panel's controls set to `a`, each change applied by the page's handlers.
bool Drive(PageDriver& page, const kbwords::Assignment& a) {
    // The category is chosen in the function list first, then the category's own controls are set.
    // The first control the page refuses ends the drive with false. Categories without their own
    // controls succeed once the category is chosen.
    const std::optional<int> item = CategoryItem(page, a.category);
    if (!item || !page.Choose("keyset_function_combo", *item)) return false;
    switch (a.category) {
        case kc::kMouseButton:
            return page.Choose("keyset_mousekey_combo", a.row);
        case kc::kMedia:
            return page.Choose("keyset_media_combo", a.row);
        case kc::kSystem:
            return page.Choose("keyset_system_combo", a.row);
        case kc::kCombination:
            return page.Choose("keyset_combokey_combo", a.row);
        case kc::kSwing:
        case kc::kWheel: {
            const std::string prefix =
                a.category == kc::kSwing ? "keyset_mouseswing_" : "keyset_mousewheel_";
            // Horizontal wheel and wheel use the same control names with a different prefix.
            // Direction, count, delay and speed are set in that order, and && stops at the first
            // failure.
            return page.Choose(prefix + "combo", a.direction) &&
                   page.Type(prefix + "num_edit", std::to_string(a.count)) &&
                   page.Type(prefix + "delay_edit", std::to_string(a.delay)) &&
                   page.Type(prefix + "speed_edit", std::to_string(a.speed));
        }
        case kc::kRapidFire:
            return page.Type("keyset_mousefire_interval_edit", std::to_string(a.interval)) &&
                   page.Type("keyset_mousefire_num_edit", std::to_string(a.shots));
        case kc::kKeyboardKey: {
            const std::string name = "keyboard_key_" + std::to_string(a.row);
            // A usable key on the virtual keyboard is checked like a person's click.
            if (page.Usable(name)) return page.Check(name, true);
            // "Nothing" has no key of its own on the virtual keyboard: its option is chosen
            // as the handlers hear an option chosen.
            auto* option = page.Find<skin::COptionUI>(name);
            if (!option) return false;
            option->Selected(true, true);
            // Succeeds only if the option really ended up selected after the handlers ran.
            return option->IsSelected();
        }
        case kc::kMacro:
            if (!page.Choose("keyset_macro_combo", a.row) ||
                !page.Choose("keyset_macro_over_combo", a.runMode))
                return false;
            // The repeat count is typed only in repeat run mode. Other modes succeed once both
            // lists are chosen.
            return a.runMode != kbwords::kRepeatRunMode ||
                   page.Type("keyset_macro_cycle_edit", std::to_string(a.repeat));
        default:
            return true;
    }
}

// Applies to the keyboard as "apply to device" does and answers when the page is done.
void ApplyToKeyboard(const Call& call, CTarnisKeyboardDevice& kb, std::shared_ptr<PageVisit> visit,
                     int key) {
    // The finish step is shared by the immediate path and the waited path. It closes the visit
    // first, then refuses if any notice was told during the visit; otherwise it answers with the
    // key's new state. Capturing the visit keeps the page visit open until finish runs.
    panels::CKeySetControlUI* panel = kb.KeySetPanel();
    const auto finish = [call, kb = &kb, visit, key] {
        visit->Close();
        if (!call->Answers().told.empty())
            return call->RefuseWithNotices("the keyboard did not take the key maps");
        AnswerKey(call, *kb, key);
    };
    // Nothing pending: the page has nothing to write.
    if (!visit->Driver().Usable("key_butt_prosave")) return finish();
    if (!visit->Driver().Click("key_butt_prosave")) {
        visit->Close();
        return call->Refuse("the key page did not apply to the keyboard");
    }
    // Waits until the panel is no longer busy, then finishes. The last text is the refusal given
    // if the wait runs out.
    call->When([panel] { return !panel->IsBusy(); }, finish,
               "the keyboard was still being written after a minute: see korvanctl key get");
}

// The steps run in this order. The macro fit is checked before the page is touched. Then the key
// tab is opened and the key selected, and the page's selected key is confirmed. Then the controls
// are driven and the stored code is compared with the parsed one. Only then is the result applied.
// The comparison catches a page that took every control but produced a different code.
void Assign(const Call& call, CTarnisKeyboardDevice& kb, int key, const kbwords::Assignment& a) {
    if (const std::optional<int> overflow = MacroOverflow(kb, key, a.code))
        return call->Refuse(Formatted("message_text_16", *overflow) + " (nothing was changed)");
    auto visit = std::make_shared<PageVisit>(kb);
    PageDriver& page = visit->Driver();
    const std::string name = kbwords::KeyNameOf(key);
    // Clicking "key_" plus the index selects the key. Comparing SelectedKey confirms that the
    // click landed on that key.
    if (!visit->Open(kKeyTab) || !page.Click("key_" + std::to_string(key)) ||
        kb.SelectedKey() != key) {
        visit->Close();
        return call->Refuse("the keyboard page does not offer the key " + name + " now");
    }
    const bool taken = Drive(page, a);
    const storage::KeyRecord& record = kb.Keys()[static_cast<std::size_t>(key)];
    const KeyAssignmentCode stored =
        kb.FnLayerShown() ? record.fnEntry.code : record.baseEntry.code;
    if (!taken || stored != a.code) {
        visit->Close();
        return call->Refuse("the key page did not take this assignment for " + name +
                            ": see korvanctl key get " + name);
    }
    ApplyToKeyboard(call, kb, visit, key);
}

// Only reads the device's records: no page is opened.
void KeyGet(const Call& call) {
    CTarnisKeyboardDevice* kb = Keyboard(call);
    if (!kb) return;
    const std::optional<int> key = ChoosableKey(call, *kb, call->Argument(0));
    if (key) AnswerKey(call, *kb, *key);
}

void KeySet(const Call& call) {
    CTarnisKeyboardDevice* kb = Keyboard(call);
    if (!kb) return;
    const std::optional<int> key = AssignableKey(call, *kb, call->Argument(0));
    if (!key) return;
    // Every argument after the key name forms the assignment. For example, "Esc wheel down 3"
    // gives the words wheel, down, 3.
    const std::vector<std::string> words(call->Arguments().begin() + 1, call->Arguments().end());
    const storage::KeyRecord& record = kb->Keys()[static_cast<std::size_t>(*key)];
    // The record's default code is passed so that the word "default" parses to this key's own
    // default.
    const auto parsed = kbwords::ParseAssignment(words, kb->MacroNames(), record.defaultEntry.code);
    if (const auto* refusal = std::get_if<std::string>(&parsed)) return call->Refuse(*refusal);
    Assign(call, *kb, *key, std::get<kbwords::Assignment>(parsed));
}

// The key is reset with the page's default button, with nothing parsed. Unlike Assign, it does not
// click the save button: it waits directly for the panel to stop being busy, then answers as
// ApplyToKeyboard does.
void KeyReset(const Call& call) {
    CTarnisKeyboardDevice* kb = Keyboard(call);
    if (!kb) return;
    const std::optional<int> key = AssignableKey(call, *kb, call->Argument(0));
    if (!key) return;
    auto visit = std::make_shared<PageVisit>(*kb);
    PageDriver& page = visit->Driver();
    if (!visit->Open(kKeyTab) || !page.Click("key_" + std::to_string(*key)) ||
        kb->SelectedKey() != *key || !page.Click("key_butt_keydefalut")) {
        visit->Close();
        return call->Refuse("the keyboard page does not offer the key " + kbwords::KeyNameOf(*key) +
                            " now");
    }
    panels::CKeySetControlUI* panel = kb->KeySetPanel();
    call->When([panel] { return !panel->IsBusy(); },
               [call, kb, visit, key = *key] {
                   visit->Close();
                   if (!call->Answers().told.empty())
                       return call->RefuseWithNotices("the keyboard did not take the key maps");
                   AnswerKey(call, *kb, key);
               },
               "the keyboard was still being written after a minute: see korvanctl key get");
}

// Lists only keys that have a position on this keyboard and a name, and marks Fn as not
// assignable. Categories skip dpi and gun, which ParseAssignment refuses for the keyboard. The key
// category's value words go into the JSON but are left out of the text.
void KeyNames(const Call& call) {
    CTarnisKeyboardDevice* kb = Keyboard(call);
    if (!kb) return;
    Json::Value keys(Json::arrayValue);
    std::string text = "keys:\n";
    for (int key = 0; key < kbd::kNamedKeyCount; ++key) {
        if (kb->Positions().PositionOf(key) == kbd::kNoPosition) continue;
        const std::string name = kbwords::KeyNameOf(key);
        if (name.empty()) continue;
        Json::Value entry(Json::objectValue);
        entry["name"] = name;
        entry["index"] = key;
        entry["assignable"] = key != kbd::kFnKeyIndex;
        Json::Value aliases(Json::arrayValue);
        std::string line = "  " + name;
        for (const std::string& alias : kbwords::KeyAliasesOf(key)) {
            aliases.append(alias);
            // The first alias opens the parenthesis and later ones follow after commas. For
            // example, Caplk with capslock and caps gives "  Caplk (capslock, caps)".
            line += (aliases.size() == 1 ? " (" : ", ") + alias;
        }
        if (!aliases.empty()) line += ")";
        entry["aliases"] = aliases;
        keys.append(entry);
        text += line + "\n";
    }
    Json::Value categories(Json::arrayValue);
    text += "categories:\n";
    for (const kbwords::CategoryWord& category : kbwords::Categories()) {
        if (category.category == kc::kDpi || category.category == kc::kGunKey) continue;
        Json::Value entry(Json::objectValue);
        entry["name"] = std::string(category.word);
        entry["number"] = category.category;
        entry["arguments"] = std::string(category.arguments);
        Json::Value values(Json::arrayValue);
        std::string list;
        for (const std::string& value : kbwords::ValueWords(category.category)) {
            values.append(value);
            list += (list.empty() ? "" : " ") + value;
        }
        entry["values"] = values;
        categories.append(entry);
        text += "  " + std::string(category.word) +
                (category.arguments.empty() ? "" : " " + std::string(category.arguments)) + "\n";
        if (!list.empty() && category.category != kc::kKeyboardKey) text += "    " + list + "\n";
    }
    text += "  disabled (short for: key disabled)\n";
    Json::Value result(Json::objectValue);
    result["device"] = "keyboard";
    result["keys"] = keys;
    result["categories"] = categories;
    call->Done(result, text);
}

// The arguments are the macro name, then the key. --repeat is checked for 1 to 255 before the key
// is checked. Without it, MacroAssignment gets no run mode and uses run mode 0.
void MacroAssign(const Call& call) {
    CTarnisKeyboardDevice* kb = Keyboard(call);
    if (!kb) return;
    std::optional<int> repeat;
    if (const std::optional<std::string> option = call->Option("repeat")) {
        repeat = WholeNumber(*option);
        if (!repeat || *repeat < 1 || *repeat > 255)
            return call->Refuse("--repeat takes a number of times from 1 to 255");
    }
    const std::optional<int> key = AssignableKey(call, *kb, call->Argument(1));
    if (!key) return;
    const auto parsed =
        kbwords::MacroAssignment(call->Argument(0), kb->MacroNames(), std::nullopt, repeat);
    if (const auto* refusal = std::get_if<std::string>(&parsed)) return call->Refuse(*refusal);
    Assign(call, *kb, *key, std::get<kbwords::Assignment>(parsed));
}

// ---- settings ----

enum class SettingKind { Flag, Choice, Slider };

// One row per setting. `read` returns the raw state: 0 or 1 for a flag, an option index from 0 to
// 3 for a choice, and the device value for the slider.
struct Setting {
    std::string_view name;
    std::string_view alias;
    SettingKind kind;
    std::string_view control;  // the control, or the prefix of the numbered options
    std::string_view tab;
    std::array<int, 4> values;  // a choice's values by option, in `unit`
    std::string_view unit;
    int (*read)(const CTarnisKeyboardDevice&);
    // Only settings with this flag are checked against SettingsPending after they are moved.
    bool toKeyboard;  // travels in the settings block
};

// Option indices outside 0-3 are shown as the first option.
int Shown(int index) {
    // For example, a stored polling rate index of 7 is shown as index 0, which is 125 Hz. This
    // keeps the index into `values` in range.
    return index >= 0 && index < 4 ? index : 0;
}

// A choice's control is a prefix with the option index added. For example, polling-rate 1000 Hz is
// index 3, which gives "polling_rate_option_3". Names and aliases are matched in table order.
constexpr Setting kSettings[] = {
    {"polling-rate",
     "report-rate",
     SettingKind::Choice,
     "polling_rate_option_",
     kSettingsTab,
     {125, 250, 500, 1000},
     "Hz",
     [](const CTarnisKeyboardDevice& kb) { return Shown(kb.System().pollingRate); },
     true},
    {"win-lock",
     "",
     SettingKind::Flag,
     "winlockflag_option",
     kSettingsTab,
     {},
     "",
     [](const CTarnisKeyboardDevice& kb) { return kb.System().winFlag != 0 ? 1 : 0; },
     true},
    {"w-mode",
     "",
     SettingKind::Flag,
     "wflag_option",
     kSettingsTab,
     {},
     "",
     [](const CTarnisKeyboardDevice& kb) { return kb.System().wFlag != 0 ? 1 : 0; },
     true},
    {"6-key",
     "",
     SettingKind::Flag,
     "6flag_option",
     kSettingsTab,
     {},
     "",
     [](const CTarnisKeyboardDevice& kb) { return kb.System().key6Flag != 0 ? 1 : 0; },
     true},
    {"repeat-rate",
     "",
     SettingKind::Slider,
     "repeat_rate_slider",
     kSettingsTab,
     {},
     "",
     [](const CTarnisKeyboardDevice& kb) { return static_cast<int>(kb.System().repeat); },
     false},
    {"repeat-delay",
     "",
     SettingKind::Choice,
     "repeat_delay_check_",
     kSettingsTab,
     {250, 500, 750, 1000},
     "ms",
     [](const CTarnisKeyboardDevice& kb) { return Shown(kb.System().repeatDelay); },
     false},
    {"fn-layer",
     "",
     SettingKind::Flag,
     "keyset_fn",
     kKeyTab,
     {},
     "",
     [](const CTarnisKeyboardDevice& kb) { return kb.FnLayerShown() ? 1 : 0; },
     false},
};

const Setting* FindSetting(std::string_view name) {
    // Matches the name or a non-empty alias, and the first match wins. For example, "report-rate"
    // finds polling-rate, while an empty word never matches an empty alias.
    for (const Setting& setting : kSettings)
        if (setting.name == name || (!setting.alias.empty() && setting.alias == name))
            return &setting;
    return nullptr;
}

std::string SettingNames() {
    std::string out;
    for (const Setting& setting : kSettings)
        out += (out.empty() ? "" : ", ") + std::string(setting.name);
    return out;
}

Json::Value SettingValue(const Setting& setting, const CTarnisKeyboardDevice& kb) {
    // A flag gives a bool and a slider gives its raw value. A choice gives the value its option
    // index stands for in the setting's unit.
    const int raw = setting.read(kb);
    switch (setting.kind) {
        case SettingKind::Flag:
            return raw != 0;
        case SettingKind::Choice:
            // For example, polling-rate index 2 gives 500.
            return setting.values[static_cast<std::size_t>(raw)];
        case SettingKind::Slider:
            return raw;
    }
    return raw;
}

std::string SettingText(const Setting& setting, const CTarnisKeyboardDevice& kb) {
    // For example, this gives "polling-rate: 500 Hz", "win-lock: on", or "repeat-rate: 20" for the
    // slider, which has no unit.
    const Json::Value value = SettingValue(setting, kb);
    const std::string shown =
        value.isBool() ? (value.asBool() ? "on" : "off")
                       : std::to_string(value.asInt()) +
                             (setting.unit.empty() ? "" : " " + std::string(setting.unit));
    return std::string(setting.name) + ": " + shown + "\n";
}

void AnswerSetting(const Call& call, const Setting& setting, const CTarnisKeyboardDevice& kb) {
    Json::Value result(Json::objectValue);
    result["device"] = "keyboard";
    result["name"] = std::string(setting.name);
    result["value"] = SettingValue(setting, kb);
    call->Done(result, SettingText(setting, kb));
}

std::string Offered(const Setting& setting) {
    std::string out;
    // For polling-rate this gives "125, 250, 500 or 1000 Hz": nothing before the first value, ", "
    // before the middle ones and " or " before the last.
    for (std::size_t i = 0; i < setting.values.size(); ++i)
        out += (i == 0                           ? ""
                : i + 1 == setting.values.size() ? " or "
                                                 : ", ") +
               std::to_string(setting.values[i]);
    return out + " " + std::string(setting.unit);
}

// The control to work and how, for `text`; a refusal says what the setting takes.
struct SettingMove {
    std::string control;
    int value = 0;  // on/off, or the slider's position
    std::string refusal;
};

// Worked out before any tab is opened. For the slider, the page is searched for the control only
// to read its range, and 0 to 100 is used when it is not found.
SettingMove MoveFor(const Setting& setting, const std::string& text, PageDriver& page) {
    SettingMove move;
    switch (setting.kind) {
        case SettingKind::Flag: {
            const std::optional<bool> on = Switch(text);
            if (!on)
                move.refusal = "'" + text + "' is not a state of " + std::string(setting.name) +
                               ": name on or off";
            move.control = std::string(setting.control);
            // A flag's control is checked for on and unchecked for off. A refused word still fills
            // the move, but SetSetting stops at the refusal.
            move.value = on.value_or(false) ? 1 : 0;
            return move;
        }
        case SettingKind::Choice: {
            const std::optional<int> wanted = WholeNumber(text);
            const auto* at =
                std::find(setting.values.begin(), setting.values.end(), wanted.value_or(-1));
            if (!wanted || at == setting.values.end()) {
                move.refusal = "the keyboard offers no " + std::string(setting.name) + " of " +
                               text + ": name " + Offered(setting);
                return move;
            }
            move.control =
                std::string(setting.control) + std::to_string(at - setting.values.begin());
            move.value = 1;
            return move;
        }
        case SettingKind::Slider: {
            const std::optional<int> wanted = WholeNumber(text);
            auto* slider = page.Find<skin::CSliderUI>(setting.control);
            const int low = slider ? slider->GetMinValue() : 0;
            const int high = slider ? slider->GetMaxValue() : 100;
            if (!wanted || *wanted < low || *wanted > high) {
                move.refusal = std::string(setting.name) + " " + text + " is out of range: name " +
                               std::to_string(low) + " to " + std::to_string(high);
                return move;
            }
            move.control = std::string(setting.control);
            move.value = *wanted;
            return move;
        }
    }
    return move;
}

void SetSetting(const Call& call, CTarnisKeyboardDevice& kb, const Setting& setting,
                const std::string& text) {
    // The visit is on the stack and is closed before the answer, in either outcome. The slider is
    // moved with Slide; flags and choices use Check with 0 or 1.
    PageVisit visit(kb);
    const SettingMove move = MoveFor(setting, text, visit.Driver());
    if (!move.refusal.empty()) return call->Refuse(move.refusal);
    PageDriver& page = visit.Driver();
    const bool moved = visit.Open(setting.tab) &&
                       (setting.kind == SettingKind::Slider ? page.Slide(move.control, move.value)
                                                            : page.Check(move.control, move.value));
    visit.Close();
    if (!moved)
        return call->Refuse("the keyboard page does not offer " + std::string(setting.name) +
                            " now");
    // Settings still pending after the move mean the keyboard has not taken the value. This is
    // refused even though the profile keeps it.
    if (setting.toKeyboard && kb.SettingsPending())
        return call->Refuse("the keyboard did not take " + std::string(setting.name) +
                            ": the profile keeps it and it goes to the keyboard when the "
                            "keyboard is read next");
    AnswerSetting(call, setting, kb);
}

// A setting shown with no value and set with one (fn-layer, polling-rate, win-lock).
CommandHandler Shortcut(std::string_view name) {
    // FindSetting is dereferenced without a check. Each name passed here in AddKeyboardCommands is
    // present in kSettings. With no argument the setting is shown; otherwise the first argument is
    // the new value.
    return [name](const Call& call) {
        CTarnisKeyboardDevice* kb = Keyboard(call);
        if (!kb) return;
        const Setting& setting = *FindSetting(name);
        if (call->Arguments().empty()) return AnswerSetting(call, setting, *kb);
        SetSetting(call, *kb, setting, call->Argument(0));
    };
}

void SettingsGet(const Call& call) {
    CTarnisKeyboardDevice* kb = Keyboard(call);
    if (!kb) return;
    // With a name, only that setting is answered. Without one, all settings are answered in table
    // order.
    if (!call->Arguments().empty()) {
        const Setting* setting = FindSetting(call->Argument(0));
        if (!setting)
            return call->Refuse("unknown setting '" + call->Argument(0) + "': name " +
                                SettingNames());
        return AnswerSetting(call, *setting, *kb);
    }
    Json::Value settings(Json::objectValue);
    std::string text;
    for (const Setting& setting : kSettings) {
        settings[std::string(setting.name)] = SettingValue(setting, *kb);
        text += SettingText(setting, *kb);
    }
    Json::Value result(Json::objectValue);
    result["device"] = "keyboard";
    result["settings"] = settings;
    call->Done(result, text);
}

void SettingsSet(const Call& call) {
    CTarnisKeyboardDevice* kb = Keyboard(call);
    if (!kb) return;
    // The first argument is the setting's name or alias, and the second is its new value.
    const Setting* setting = FindSetting(call->Argument(0));
    if (!setting)
        return call->Refuse("unknown setting '" + call->Argument(0) + "': name " + SettingNames());
    SetSetting(call, *kb, *setting, call->Argument(1));
}

// ---- the keyboard read ----

constexpr std::chrono::milliseconds kReadDeadline{15000};

// The keyboard has told its keys (and, in the same read, its settings).
bool KeyboardRead(const CTarnisKeyboardDevice& kb) {
    // Checks key indices from the first and returns true at the first one with a position. If none
    // has a position, the keyboard is taken as not yet read.
    for (int key = 0; key < kbd::kKeyIndexCount; ++key)
        if (kb.Positions().PositionOf(key) != kbd::kNoPosition) return true;
    return false;
}

// A keyboard just attached is read on a later turn: its commands wait for that.
CommandHandler AfterRead(CommandHandler handler) {
    // Refuses a device that is not this keyboard. If the keyboard has been read, the handler runs
    // at once. Otherwise it runs with the same call once the read is seen, or the call is refused
    // after kReadDeadline (15 seconds).
    return [handler = std::move(handler)](const Call& call) {
        CTarnisKeyboardDevice* kb = Keyboard(call);
        if (!kb) return call->Refuse("the device is not a keyboard");
        if (KeyboardRead(*kb)) return handler(call);
        call->When([kb] { return KeyboardRead(*kb); }, [handler, call] { handler(call); },
                   "the keyboard has not told its keys yet: try again when its page shows it",
                   kReadDeadline);
    };
}

}  // namespace

void AddKeyboardCommands(CommandRegistry& registry) {
    // Every command waits for the keyboard read. The three shortcuts name settings that exist in
    // kSettings, which Shortcut relies on.
    registry.Add("key get", AfterRead(KeyGet), ctl::kKeyboard);
    registry.Add("key set", AfterRead(KeySet), ctl::kKeyboard);
    registry.Add("key reset", AfterRead(KeyReset), ctl::kKeyboard);
    registry.Add("key names", AfterRead(KeyNames), ctl::kKeyboard);
    registry.Add("fn-layer", AfterRead(Shortcut("fn-layer")), ctl::kKeyboard);
    registry.Add("polling-rate", AfterRead(Shortcut("polling-rate")), ctl::kKeyboard);
    registry.Add("win-lock", AfterRead(Shortcut("win-lock")), ctl::kKeyboard);
    registry.Add("settings get", AfterRead(SettingsGet), ctl::kKeyboard);
    registry.Add("settings set", AfterRead(SettingsSet), ctl::kKeyboard);
    registry.Add("macro assign", AfterRead(MacroAssign), ctl::kKeyboard);
}

}  // namespace korvan::app::control
