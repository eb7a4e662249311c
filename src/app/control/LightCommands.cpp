// light get, light set, light modes, light sync: the lighting panel of the device's page worked
// as a person works it, so that the main window's lighting handlers store, save, apply and write
// each change; synchronised lighting through the panel's same-effect button.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

#include "app/DeviceLighting.h"
#include "app/MainWnd.h"
#include "app/SyncLighting.h"
#include "app/control/CommandRegistry.h"
#include "app/control/KeyboardWords.h"
#include "app/control/Numbers.h"
#include "app/control/PageDriver.h"
#include "app/control/PageVisit.h"
#include "devices/DeviceBase.h"
#include "devices/keyboard/KeyboardDevice.h"
#include "panels/DeviceProfile.h"
#include "panels/LightControl.h"
#include "panels/LightLayouts.h"
#include "skin/List.h"
#include "skin/Markup.h"
#include "skin/ResourceManager.h"
#include "skin/Slider.h"

namespace korvan::app::control {

namespace {

using Call = std::shared_ptr<CommandCall>;
using Device = devices::CTarnisUSBDevice;
using Panel = panels::CLightControlUI;
using panels::Set;

// Only a language entry with this id counts as English in Texts::English; entries with any other
// id are skipped there.
constexpr int kEnglishId = 1033;
// Names of the lighting panel's controls, found with Panel::Find or driven through PageDriver. A
// name the panel lacks makes SliderMax or ComboMax answer -1 and makes the step that drives it
// fail.
constexpr std::string_view kModeCombo = "light_combo_modeSelect";
constexpr std::string_view kBrightnessSlider = "deng_light_slider";
constexpr std::string_view kSpeedSlider = "deng_speed_slider";
constexpr std::string_view kLeftOption = "deng_FXL_check";
constexpr std::string_view kRightOption = "deng_FXR_check";
constexpr std::string_view kPalette = "deng_Color_Pallet";
constexpr std::string_view kMultiColour = "deng_7color_check";
// Clicked by SyncOn; the source device must report LightSynced afterwards, or the command is
// refused.
constexpr std::string_view kSameEffect = "deng_same_mode";
// The keyboard's own: area modes, custom groups, sensitivity and the audio styles and colours.
constexpr std::string_view kAreaCombo = "light_combo_ZZCCmodeSelect";
// Each keyboard control below is used only where UseOf says the target mode shows its group.
constexpr std::string_view kCustomCombo = "light_combo_custommodeSelect";
constexpr std::string_view kSensitivitySlider = "voice_sensitivity";
constexpr std::string_view kAudioModeCombo = "light_combo_audiomodeSelect";
constexpr std::string_view kAudioBackground = "audio_BkColor_check";
constexpr std::string_view kAudioForeground = "audio_FgColor_check";
constexpr std::string_view kAudioPalette = "deng_audioColor_Pallet";
constexpr std::string_view kAudioMultiColour = "deng_7audiocolor_check";
// Appended to refusals about modes, so each one ends by pointing at `light modes`.
constexpr std::string_view kSeeModes = ": see korvanctl light modes";
// How long a command waits for a page being read or written.
constexpr std::chrono::milliseconds kReadyDeadline{15000};

// Folds only ASCII A-Z, so "Wave" becomes "wave" but letters outside ASCII in other languages'
// texts keep their case. The lambda takes unsigned char so bytes above 127 pass through unchanged.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return out;
}

// `text` padded with blanks to `width` bytes: on the right, or on the left for a negative width.
std::string Pad(std::string text, int width) {
    // Pad("7", -3) gives "  7" and Pad("ab", 4) gives "ab  ". Text as long as the width or longer
    // comes back whole, never cut.
    const auto size = static_cast<std::size_t>(width < 0 ? -width : width);
    if (text.size() >= size) return text;
    const std::string blanks(size - text.size(), ' ');
    return width < 0 ? blanks + text : text + blanks;
}

// Gives "the " + device word + "'s", for example "the keyboard's", used to open refusals.
std::string Owner(const Device& device) {
    return "the " + std::string(DeviceWord(device)) + "'s";
}

// ---- texts ----

// The texts of every shipped language, read from their files: the program shows one language,
// a script may name a mode in any of them.
class Texts {
  public:
    // Each language file is read through the resource manager and parsed as XML, and its top-level
    // Text nodes with a key are collected. A missing or unparsable file is skipped without a word.
    // With no language switch the list stays empty: English then returns the key itself, and Names
    // matches only the key or the current text.
    explicit Texts(CMainWnd& window) {
        const LanguageSwitch* language = window.Language();
        if (!language) return;
        for (const storage::LanguageEntry& entry : language->Languages()) {
            const auto xml = skin::CResourceManager::GetInstance().ReadFile(entry.file);
            if (!xml) continue;
            const skin::XmlParseResult parsed = skin::ParseXml(*xml);
            if (!parsed.root) continue;
            Language texts{entry.id, {}};
            for (const auto& node : parsed.root->children) {
                const auto key = node->Attribute("key");
                if (node->name != "Text" || !key) continue;
                const auto value = node->Attribute("value");
                // The value attribute is taken before the node's text. For a duplicate key,
                // emplace keeps the first entry.
                texts.texts.emplace(std::string(*key), value ? std::string(*value) : node->text);
            }
            languages_.push_back(std::move(texts));
        }
    }

    // Only entries with kEnglishId are searched. A key missing from them comes back unchanged, so
    // an empty key gives an empty name.
    std::string English(std::string_view key) const {
        for (const Language& language : languages_) {
            if (language.id != kEnglishId) continue;
            const auto it = language.texts.find(key);
            if (it != language.texts.end()) return it->second;
        }
        return std::string(key);
    }
    // As the program shows it now.
    static std::string Current(std::string_view key) {
        // A key the resource manager cannot translate is shown as the key itself.
        return skin::CResourceManager::GetInstance().Translate(key).value_or(std::string(key));
    }
    // Whether `word` is the key or its text in a shipped language, case aside.
    bool Names(std::string_view key, std::string_view word) const {
        // Both sides are folded with Lower, so "WAVE" matches a text "Wave". The word may equal
        // the key, the text shown now, or the key's text in any loaded language.
        const std::string wanted = Lower(word);
        if (Lower(key) == wanted || Lower(Current(key)) == wanted) return true;
        return std::any_of(languages_.begin(), languages_.end(), [&](const Language& language) {
            const auto it = language.texts.find(key);
            return it != language.texts.end() && Lower(it->second) == wanted;
        });
    }

  private:
    // The std::less<> comparator lets find take a string_view key without building a std::string
    // first.
    struct Language {
        int id = 0;
        // Maps text key to that language's text.
        std::map<std::string, std::string, std::less<>> texts;
    };
    std::vector<Language> languages_;
};

// Gives an empty name when there is no language switch or when Current is negative or past the end
// of the list.
std::string CurrentLanguageName(CMainWnd& window) {
    const LanguageSwitch* language = window.Language();
    if (!language || language->Current() < 0) return {};
    const auto index = static_cast<std::size_t>(language->Current());
    return index < language->Languages().size() ? language->Languages()[index].name : "";
}

// ---- modes ----

struct PanelMode {
    // The mode number is the item's index in the mode combo, so it is also the number Choose
    // selects.
    int number = 0;
    std::string key;
    bool offered = true;  // the panel's list shows it
};

// One entry per combo item, in combo order. When the combo is missing the list comes back empty,
// which WhenReady treats as a page not yet read.
std::vector<PanelMode> ModesOf(const Panel& panel) {
    std::vector<PanelMode> modes;
    auto* combo = dynamic_cast<skin::CComboUI*>(panel.Find(kModeCombo));
    if (!combo) return modes;
    for (int i = 0; i < combo->GetCount(); ++i) {
        const skin::CControlUI* item = combo->GetItemAt(i);
        // The item's user data is preferred as the mode's text key; when it is empty the item's
        // text key is used instead.
        std::string key = item->GetUserData().empty() ? item->GetTextKey() : item->GetUserData();
        // Hidden items are still listed, marked not offered, so Mode can refuse them by name and
        // ListModes can show them.
        modes.push_back({i, std::move(key), item->IsVisibleFlag()});
    }
    return modes;
}

// Any number outside the list, negative ones included, gives an empty key; callers then show the
// number alone.
std::string ModeKey(const std::vector<PanelMode>& modes, int mode) {
    return mode >= 0 && mode < static_cast<int>(modes.size())
               ? modes[static_cast<std::size_t>(mode)].key
               : "";
}

// What a mode lets the panel change, from the kind's layout table: the groups it enables and
// shows (the colours also need the chosen-colour page of the colour tabs).
struct ModeUse {
    // Each flag tells whether `light set` may change that group in the mode. CheckKeyboard and
    // Check refuse an option whose flag is false.
    bool brightness = false;
    bool speed = false;
    bool direction = false;
    bool colour = false;
    bool multicolour = false;
    bool area = false;
    bool customGroup = false;
    bool sensitivity = false;
    bool audio = false;  // the audio style and colours
};

// Taken from the kind's layout table, not from the controls' current state. Colour and multicolour
// need a colour layout and colourTab other than 1, while audio needs colourTab equal to 1. A mode
// therefore never allows both the plain colours and the audio colours.
ModeUse UseOf(const Panel& panel, int mode) {
    const panels::LightLayout l = panels::LayoutFor(panel.DeviceKind(), mode);
    const bool colours = l.colourLayout != Set::Off && l.colourTab != 1;
    return {.brightness = l.bright == Set::On,
            .speed = l.speed == Set::On && l.speedShown != Set::Off,
            .direction = l.fx != Set::Off,
            .colour = colours && l.colour == Set::On && l.palette == Set::On,
            .multicolour = colours && l.multi == Set::On,
            .area = l.areaShown == Set::On,
            .customGroup = l.customShown == Set::On,
            .sensitivity = l.sensitivityShown == Set::On,
            .audio = l.audioShown == Set::On && l.colourTab == 1};
}

// Words for the groups that are on, in a fixed order and separated by blanks. Brightness and speed
// alone give "brightness speed"; a mode with none gives "-".
std::string UseText(const ModeUse& use) {
    std::string out;
    for (const auto& [on, word] : {std::pair{use.brightness, "brightness"},
                                   {use.speed, "speed"},
                                   {use.direction, "direction"},
                                   {use.colour, "colour"},
                                   {use.multicolour, "multicolour"},
                                   {use.area, "area"},
                                   {use.customGroup, "custom-group"},
                                   {use.sensitivity, "sensitivity"},
                                   {use.audio, "audio"}})
        if (on) out += (out.empty() ? "" : " ") + std::string(word);
    return out.empty() ? "-" : out;
}

// The text keys of the panel's two direction choices in a mode (first, second).
std::pair<std::string, std::string> DirectionKeys(const Panel& panel, int mode) {
    const panels::LightLayout l = panels::LayoutFor(panel.DeviceKind(), mode);
    // Labels from the layout override the text keys of the panel's two option controls.
    if (l.labels) return {std::string(l.labels->fxl), std::string(l.labels->fxr)};
    const auto key = [&](std::string_view name) {
        const skin::CControlUI* option = panel.Find(name);
        return option ? option->GetTextKey() : std::string();
    };
    return {key(kLeftOption), key(kRightOption)};
}

// Gives -1 for a missing slider. Level then reports a range of "0 to -1" and refuses every value.
int SliderMax(const Panel& panel, std::string_view name) {
    const auto* slider = dynamic_cast<const skin::CSliderUI*>(panel.Find(name));
    return slider ? slider->GetMaxValue() : -1;
}

// The highest item of a combo (-1 when it is missing or empty).
int ComboMax(const Panel& panel, std::string_view name) {
    // Works with GetCount - 1, so a combo of 5 items gives 4, and 0 items gives -1.
    const auto* combo = dynamic_cast<const skin::CComboUI*>(panel.Find(name));
    return combo ? combo->GetCount() - 1 : -1;
}

// ---- the light state ----

std::string Hex(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // Lower-case hex: (255, 128, 0) gives "ff8000". Eight bytes hold the six digits and the
    // terminator.
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", red, green, blue);
    return text;
}

// The keyboard's own light settings, added to the answer and its text.
void KeyboardAnswer(const devices::CTarnisKeyboardDevice& kb, Json::Value& result,
                    std::string& text) {
    // Read from the keyboard's stored records, not from the panel's controls. The text lines keep
    // the two-space indent and column of LightAnswer's block.
    const storage::LightRecord light = kb.GetLightInfo();
    const storage::AudioLightRecord audio = kb.GetAudioLightInfo();
    result["area"] = light.zzccLedMode;
    result["customGroup"] = light.customGroup;
    result["sensitivity"] = light.voiceSensitivity;
    result["audioMode"] = audio.audioMode;
    result["audioBackground"] = Hex(audio.bkColorR, audio.bkColorG, audio.bkColorB);
    result["audioForeground"] = Hex(audio.fgColorR, audio.fgColorG, audio.fgColorB);
    // Any nonzero flag value counts as multicolour on.
    result["audioMulticolour"] = audio.sevenColorFlags != 0;
    text += "  area          " + std::to_string(light.zzccLedMode) + "\n  custom group  " +
            std::to_string(light.customGroup) + "\n  sensitivity   " +
            std::to_string(light.voiceSensitivity) + "\n  audio mode    " +
            std::to_string(audio.audioMode) + "\n  audio colours background " +
            result["audioBackground"].asString() + ", foreground " +
            result["audioForeground"].asString() + ", multicolour " +
            (audio.sevenColorFlags ? "on" : "off") + "\n";
}

// The values come from the device's stored light record. The panel supplies only the mode's text
// key, the direction labels and the slider ranges. Because CarryOut ends here, `light set` answers
// with the state as read after its changes.
void LightAnswer(const Call& call, Device& device, const Panel& panel) {
    const devices::effects::LightRecord light = LightOf(device);
    const std::vector<PanelMode> modes = ModesOf(panel);
    const std::string key = ModeKey(modes, light.lightMode);
    // A nonzero direction is reported as left; zero is reported as right.
    const bool left = light.direction != 0;
    const auto [leftKey, rightKey] = DirectionKeys(panel, light.lightMode);
    Json::Value result(Json::objectValue);
    result["device"] = std::string(DeviceWord(device));
    result["mode"] = light.lightMode;
    result["modeKey"] = key;
    result["modeName"] = key.empty() ? "" : Texts::Current(key);
    result["brightness"] = light.brightness;
    result["speed"] = light.speed;
    result["direction"] = left ? "left" : "right";
    result["directionName"] = Texts::Current(left ? leftKey : rightKey);
    result["colour"] = Hex(light.red, light.green, light.blue);
    result["multicolour"] = light.colourful != 0;
    result["synced"] = device.LightSynced();
    std::string text = std::string(DeviceWord(device)) + " lighting\n" + "  mode          " +
                       std::to_string(light.lightMode) + "  " + result["modeName"].asString() +
                       "\n  brightness    " + std::to_string(light.brightness) + " (0-" +
                       std::to_string(SliderMax(panel, kBrightnessSlider)) + ")\n  speed         " +
                       std::to_string(light.speed) + " (0-" +
                       std::to_string(SliderMax(panel, kSpeedSlider)) + ")\n  direction     " +
                       result["direction"].asString() + " (" + result["directionName"].asString() +
                       ")\n  colour        " + result["colour"].asString() + "\n  multicolour   " +
                       (light.colourful ? "on" : "off") + "\n  synchronised  " +
                       (device.LightSynced() ? "yes" : "no") + "\n";
    // A keyboard gets its own lines and fields appended after the common ones.
    if (const auto* kb = dynamic_cast<const devices::CTarnisKeyboardDevice*>(&device))
        KeyboardAnswer(*kb, result, text);
    call->Done(result, text);
}

// The device's lighting panel; refuses the command when its page has none.
Panel* PanelOrRefuse(const Call& call, Device& device) {
    // When there is no panel the call has already been refused and null comes back. Every caller
    // must stop on null and not refuse a second time.
    Panel* panel = LightPanelOf(device);
    if (!panel)
        call->Refuse(Owner(device) + " page has no lighting panel in this version of the " +
                     "program, so its lighting cannot be read or changed here: use korvanctl " +
                     "light with a device whose page has one");
    return panel;
}

// Runs `then` with the device's lighting panel once the page is ready for input: read from the
// device (its mode list filled; a device just attached is read a moment later) and not busy
// writing a profile (the page refuses input meanwhile). Refuses when the page has no panel.
void WhenReady(const Call& call, Device& device, std::function<void(Panel&)> then) {
    // A page counts as ready once its mode combo has items and its profile panel, if it has one,
    // is not busy. When that already holds, `then` runs at once. Otherwise the condition, the text
    // for giving up and kReadyDeadline are handed to call->When, and `then` runs from there.
    Panel* panel = PanelOrRefuse(call, device);
    if (!panel) return;
    const panels::CDeviceProfileUI* profiles = device.ProfilePanel();
    const auto ready = [panel, profiles] {
        return !ModesOf(*panel).empty() && !(profiles && profiles->IsBusy());
    };
    // `then` returns void, so returning its call runs it and ends the function in one line.
    if (ready()) return then(*panel);
    call->When(
        ready, [panel, then = std::move(then)] { then(*panel); },
        "the " + std::string(DeviceWord(device)) +
            "'s page is still being read or written: try again when it is done",
        kReadyDeadline);
}

// ---- light set: the request checked against the panel ----

struct LightPlan {
    // Each field is set only when its option was given. CarryOut adds one step for each field that
    // holds a value.
    std::optional<int> mode;
    std::optional<int> brightness;
    std::optional<int> speed;
    std::optional<bool> left;
    std::optional<std::uint32_t> colour;  // 0xRRGGBB
    std::optional<bool> multicolour;
    std::optional<int> area;
    std::optional<int> customGroup;
    std::optional<int> sensitivity;
    std::optional<int> audioMode;
    std::optional<std::uint32_t> audioBackground;  // 0xRRGGBB
    std::optional<std::uint32_t> audioForeground;
    std::optional<bool> audioMulticolour;
};

// An optional leading '#' and then exactly six hex digits in either case: "#FF8000" gives
// 0xFF8000, while "ff80" and "ff800g" give nothing.
std::optional<std::uint32_t> ParseColour(std::string_view text) {
    if (text.starts_with('#')) text.remove_prefix(1);
    const bool hex = text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
                         return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                     });
    if (!hex) return {};
    std::uint32_t value = 0;
    // The digits were checked above and six of them fit in 24 bits, so from_chars cannot fail here
    // and its result goes unread.
    std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return value;
}

// Case is ignored: "ON" gives true, "Off" gives false, and any other word gives nothing.
std::optional<bool> ParseOnOff(std::string_view text) {
    const std::string word = Lower(text);
    if (word == "on") return true;
    if (word == "off") return false;
    return {};
}

// Everything `light set` may refuse is found here, before anything changes.
class LightRequest {
  public:
    // Holds references to the call, device, panel and texts, so it must not outlive them. The mode
    // list is read once, here.
    LightRequest(const CommandCall& call, Device& device, const Panel& panel, const Texts& texts)
        : call_(call), device_(device), panel_(panel), texts_(texts), modes_(ModesOf(panel)) {}

    // Empty when the request can be carried out; else why not.
    std::string Check(LightPlan& plan) const {
        std::string error;
        if (!AnyOption())
            return "light set changes nothing without options: give --mode, --brightness, "
                   "--speed, --direction, --colour, --multicolour or (keyboard) --area, "
                   "--custom-group, --sensitivity, --audio-mode, --audio-background, "
                   "--audio-foreground or --audio-multicolour";
        // The mode is checked first, because it decides which of the other options the target mode
        // allows.
        if (auto mode = call_.Option("mode")) {
            plan.mode = Mode(*mode, error);
            if (!error.empty()) return error;
        }
        // With `--mode 3 --speed 2`, speed is checked against mode 3. Without --mode it is checked
        // against the mode stored on the device.
        const int target = plan.mode.value_or(LightOf(device_).lightMode);
        const ModeUse use = UseOf(panel_, target);
        if (auto value = call_.Option("brightness")) {
            plan.brightness =
                Level("brightness", *value, SliderMax(panel_, kBrightnessSlider), error);
            // The number and its range are checked before the mode's use, so "abc" is reported as
            // not a number even in a mode without brightness.
            if (error.empty() && !use.brightness) error = Lacks(target, "brightness");
            if (!error.empty()) return error;
        }
        if (auto value = call_.Option("speed")) {
            plan.speed = Level("speed", *value, SliderMax(panel_, kSpeedSlider), error);
            if (error.empty() && !use.speed) error = Lacks(target, "speed");
            if (!error.empty()) return error;
        }
        if (auto value = call_.Option("direction")) {
            // Direction checks the mode's use before the word, because the word is matched against
            // that mode's own labels.
            if (!use.direction) return Lacks(target, "direction");
            plan.left = Direction(*value, target, error);
            if (!error.empty()) return error;
        }
        if (auto value = call_.Option("colour")) {
            plan.colour = ParseColour(*value);
            if (!plan.colour)
                return "colour '" + *value +
                       "' is not RRGGBB: give six hexadecimal digits, for instance ff8000";
            // The colour's form is checked before the mode's use.
            if (!use.colour) return Lacks(target, "colour");
        }
        if (auto value = call_.Option("multicolour")) {
            plan.multicolour = ParseOnOff(*value);
            if (!plan.multicolour) return "multicolour '" + *value + "' is not on or off";
            if (!use.multicolour) return Lacks(target, "multicolour");
        }
        // The keyboard options are checked last, against the same target and use. An empty answer
        // means the whole plan passed.
        error = CheckKeyboard(plan, target, use);
        return error;
    }

    // Gives the number, with the English name in brackets when the mode has a key, for example "4
    // (…)". A number outside the list gives the number alone.
    std::string ModeName(int mode) const {
        const std::string key = ModeKey(modes_, mode);
        return std::to_string(mode) + (key.empty() ? "" : " (" + texts_.English(key) + ")");
    }

  private:
    // The keyboard's own options: numbers within their control's range, and the audio colours.
    std::string CheckKeyboard(LightPlan& plan, int target, const ModeUse& use) const {
        // The pointer to a LightPlan member lets a single loop write each option's value into its
        // own field.
        struct Number {
            std::string_view option;
            std::string_view what;
            std::optional<int> LightPlan::*field;
            int max;
            bool used;
        };
        // The maxima are read from the panel each time Check runs. A control the panel lacks gives
        // -1, so any value for it is refused.
        const Number numbers[] = {
            {"area", "area", &LightPlan::area, ComboMax(panel_, kAreaCombo), use.area},
            {"custom-group", "custom group", &LightPlan::customGroup,
             ComboMax(panel_, kCustomCombo), use.customGroup},
            {"sensitivity", "sensitivity", &LightPlan::sensitivity,
             SliderMax(panel_, kSensitivitySlider), use.sensitivity},
            {"audio-mode", "audio mode", &LightPlan::audioMode, ComboMax(panel_, kAudioModeCombo),
             use.audio},
        };
        std::string error;
        for (const Number& n : numbers) {
            const auto value = call_.Option(n.option);
            if (!value) continue;
            // Unlike brightness and speed, these options check the mode's use before parsing the
            // value.
            if (!n.used) return Lacks(target, n.what);
            // Level returns the parsed value even when it is out of range, so the error must be
            // tested before the plan is trusted.
            plan.*n.field = Level(n.what, *value, n.max, error);
            if (!error.empty()) return error;
        }
        // The background and foreground colours are parsed before the audio use is checked. Either
        // one may be given alone.
        for (const auto& [option, field] :
             {std::pair{"audio-background", &LightPlan::audioBackground},
              {"audio-foreground", &LightPlan::audioForeground}}) {
            const auto value = call_.Option(option);
            if (!value) continue;
            plan.*field = ParseColour(*value);
            if (!(plan.*field))
                return std::string(option) + " '" + *value +
                       "' is not RRGGBB: give six hexadecimal digits, for instance ff8000";
            if (!use.audio) return Lacks(target, "audio colours");
        }
        if (auto value = call_.Option("audio-multicolour")) {
            plan.audioMulticolour = ParseOnOff(*value);
            if (!plan.audioMulticolour)
                return "audio-multicolour '" + *value + "' is not on or off";
            if (!use.audio) return Lacks(target, "audio colours");
        }
        return {};
    }

    // True when any option declared in the command's row was given, so an option outside lighting
    // also counts.
    bool AnyOption() const {
        return std::any_of(
            call_.Row().options.begin(), call_.Row().options.end(),
            [&](const ctl::OptionSpec& o) { return call_.Option(o.name).has_value(); });
    }

    // For example: "mode <name> has no speed: see korvanctl light modes".
    std::string Lacks(int mode, std::string_view what) const {
        return "mode " + ModeName(mode) + " has no " + std::string(what) + std::string(kSeeModes);
    }

    // The mode a word names: its number, its text key, or its name in a shipped language.
    std::optional<int> Mode(std::string_view word, std::string& error) const {
        std::vector<int> found;
        if (const auto number = WholeNumber(word)) {
            if (*number >= 0 && *number < static_cast<int>(modes_.size())) found.push_back(*number);
        } else {
            for (const PanelMode& mode : modes_)
                if (texts_.Names(mode.key, word)) found.push_back(mode.number);
        }
        // A number outside the list also ends here, as an unknown mode.
        if (found.empty()) {
            error = "unknown light mode '" + std::string(word) + "' for the " +
                    std::string(DeviceWord(device_)) + std::string(kSeeModes);
            return {};
        }
        // Only the first two matches are named in the refusal, however many there are.
        if (found.size() > 1) {
            error = "'" + std::string(word) + "' names several modes (" + ModeName(found[0]) +
                    ", " + ModeName(found[1]) + "): give the mode's number";
            return {};
        }
        // A mode hidden in the panel's list is refused, even though it exists.
        if (!modes_[static_cast<std::size_t>(found.front())].offered) {
            error = "mode " + ModeName(found.front()) + " is not offered by " + Owner(device_) +
                    " lighting panel: choose another" + std::string(kSeeModes);
            return {};
        }
        return found.front();
    }

    // The error is set in place of an empty value: with max 4, "7" gives 7 and "7 is out of range
    // … takes 0 to 4", while "x" gives nothing and a not-a-number error.
    std::optional<int> Level(std::string_view what, std::string_view word, int max,
                             std::string& error) const {
        const std::string range = "0 to " + std::to_string(max);
        const auto value = WholeNumber(word);
        if (!value)
            error =
                std::string(what) + " '" + std::string(word) + "' is not a number: give " + range;
        else if (*value < 0 || *value > max)
            error = std::string(what) + " " + std::to_string(*value) + " is out of range: the " +
                    std::string(DeviceWord(device_)) + " takes " + range;
        return value;
    }

    // left or right, or the name of one of the mode's two direction choices.
    std::optional<bool> Direction(std::string_view word, int mode, std::string& error) const {
        const auto [leftKey, rightKey] = DirectionKeys(panel_, mode);
        const std::string lower = Lower(word);
        if (lower == "left" || (!leftKey.empty() && texts_.Names(leftKey, word))) return true;
        if (lower == "right" || (!rightKey.empty() && texts_.Names(rightKey, word))) return false;
        error = "direction '" + std::string(word) + "' is not known in mode " + ModeName(mode) +
                ": give left (" + texts_.English(leftKey) + ") or right (" +
                texts_.English(rightKey) + ")";
        return {};
    }

    // All four are references owned by the caller; only modes_ is a copy.
    const CommandCall& call_;
    Device& device_;
    const Panel& panel_;
    const Texts& texts_;
    std::vector<PanelMode> modes_;
};

// `what` names the step in the refusal and in the list of done steps. `run` returns false when the
// panel did not take the step.
struct Step {
    std::string_view what;
    std::function<bool()> run;
};

// The keyboard's own steps, after the common ones. An audio colour is picked on the palette
// once its option is chosen; the audio multicolour comes last (a new audio colour turns it off)
// and belongs to the foreground colour, the only one the panel lets cycle.
void AddKeyboardSteps(PageDriver& page, const LightPlan& plan, std::vector<Step>& steps) {
    if (plan.area) steps.push_back({"area", [&] { return page.Choose(kAreaCombo, *plan.area); }});
    if (plan.customGroup)
        steps.push_back(
            {"custom group", [&] { return page.Choose(kCustomCombo, *plan.customGroup); }});
    if (plan.sensitivity)
        steps.push_back(
            {"sensitivity", [&] { return page.Slide(kSensitivitySlider, *plan.sensitivity); }});
    if (plan.audioMode)
        steps.push_back(
            {"audio mode", [&] { return page.Choose(kAudioModeCombo, *plan.audioMode); }});
    const auto audioColour = [&page](std::string_view option, std::uint32_t colour) {
        // The option is ticked first so the palette colours that target. The colour is ORed into a
        // value whose top byte is set: 0xff8000 becomes 0xFFFF8000.
        return page.Check(option, true) && page.PickColour(kAudioPalette, 0xFF000000u | colour);
    };
    if (plan.audioBackground)
        steps.push_back({"audio background", [&, audioColour] {
                             return audioColour(kAudioBackground, *plan.audioBackground);
                         }});
    if (plan.audioForeground)
        steps.push_back({"audio foreground", [&, audioColour] {
                             return audioColour(kAudioForeground, *plan.audioForeground);
                         }});
    if (plan.audioMulticolour)
        steps.push_back({"audio multicolour", [&] {
                             // The foreground is ticked before the multicolour choice, so the
                             // choice applies to the foreground.
                             return page.Check(kAudioForeground, true) &&
                                    page.Check(kAudioMultiColour, *plan.audioMulticolour);
                         }});
}

// The plan carried out on the panel: the mode first (it decides what the others may do), then
// the levels, the direction, the colour and last the multicolour choice (a new colour turns it
// off).
void CarryOut(const Call& call, Device& device, Panel& panel, const LightPlan& plan) {
    // A single driver serves every step. The steps below capture it and `plan` by reference and
    // run before this function returns.
    PageDriver page(panel);
    std::vector<Step> steps;
    // The mode is changed before the other steps, which the layout of the new mode may enable or
    // hide.
    if (plan.mode) steps.push_back({"mode", [&] { return page.Choose(kModeCombo, *plan.mode); }});
    if (plan.brightness)
        steps.push_back(
            {"brightness", [&] { return page.Slide(kBrightnessSlider, *plan.brightness); }});
    if (plan.speed)
        steps.push_back({"speed", [&] { return page.Slide(kSpeedSlider, *plan.speed); }});
    if (plan.left)
        steps.push_back({"direction", [&] {
                             return page.Check(*plan.left ? kLeftOption : kRightOption, true);
                         }});
    if (plan.colour)
        steps.push_back(
            {"colour", [&] { return page.PickColour(kPalette, 0xFF000000u | *plan.colour); }});
    if (plan.multicolour)
        steps.push_back(
            {"multicolour", [&] { return page.Check(kMultiColour, *plan.multicolour); }});
    AddKeyboardSteps(page, plan, steps);
    std::string done;
    for (const Step& step : steps) {
        // The first step the panel refuses stops the run. Steps before it have already taken
        // effect and are not undone.
        if (!step.run()) {
            return call->RefuseWithNotices(
                Owner(device) + " lighting panel did not take the " + std::string(step.what) +
                (done.empty() ? std::string(": nothing was changed")
                              : "; changed before it: " + done + " (see korvanctl light get)"));
        }
        // Collects the names of steps done, for example "mode, brightness", for a later refusal.
        done += (done.empty() ? "" : ", ") + std::string(step.what);
    }
    // Reached only when every step was taken. The answer is read afresh from the device.
    LightAnswer(call, device, panel);
}

// ---- the commands ----

void LightGet(const Call& call) {
    // The device is taken by reference into the lambda, which may run later once the page is
    // ready.
    Device& device = *call->Device();
    WhenReady(call, device, [call, &device](Panel& panel) { LightAnswer(call, device, panel); });
}

void LightSet(const Call& call) {
    Device& device = *call->Device();
    WhenReady(call, device, [call, &device](Panel& panel) {
        // The texts are built for each call, which reads and parses every language file again.
        const Texts texts(call->Window());
        LightPlan plan;
        // The whole request is checked before CarryOut touches the panel, so a refusal here
        // changes nothing.
        const std::string refusal = LightRequest(*call, device, panel, texts).Check(plan);
        if (!refusal.empty()) return call->Refuse(refusal);
        CarryOut(call, device, panel, plan);
    });
}

// Lists every combo item, those not offered included. The current mode comes from the device's
// stored record, not from the combo.
void ListModes(const Call& call, Device& device, const Panel& panel) {
    const Texts texts(call->Window());
    const std::string language = CurrentLanguageName(call->Window());
    const int current = LightOf(device).lightMode;
    Json::Value list(Json::arrayValue);
    std::string text = "light modes of the " + std::string(DeviceWord(device)) +
                       " (current: " + std::to_string(current) + "; brightness 0-" +
                       std::to_string(SliderMax(panel, kBrightnessSlider)) + ", speed 0-" +
                       std::to_string(SliderMax(panel, kSpeedSlider)) + ")\n";
    for (const PanelMode& mode : ModesOf(panel)) {
        // The uses come from the layout table for this mode, even though the panel shows another
        // mode now.
        const ModeUse use = UseOf(panel, mode.number);
        const auto [leftKey, rightKey] = DirectionKeys(panel, mode.number);
        Json::Value entry(Json::objectValue);
        entry["mode"] = mode.number;
        entry["key"] = mode.key;
        entry["englishName"] = texts.English(mode.key);
        entry["name"] = Texts::Current(mode.key);
        entry["offered"] = mode.offered;
        entry["brightness"] = use.brightness;
        entry["speed"] = use.speed;
        entry["direction"] = use.direction;
        entry["colour"] = use.colour;
        entry["multicolour"] = use.multicolour;
        entry["area"] = use.area;
        entry["customGroup"] = use.customGroup;
        entry["sensitivity"] = use.sensitivity;
        entry["audio"] = use.audio;
        if (use.direction) {
            entry["left"] = Texts::Current(leftKey);
            entry["right"] = Texts::Current(rightKey);
        }
        list.append(entry);
        std::string name = entry["englishName"].asString();
        // When the text shown now differs from the English one, both are listed: "English /
        // current".
        if (entry["name"].asString() != name) name += " / " + entry["name"].asString();
        // The number is right-aligned in 3 columns, the name padded to 24 and the bracketed key to
        // 36. Longer values push the columns to the right rather than being cut.
        std::string line = Pad(std::to_string(mode.number), -3) + "  " + Pad(name, 24) + " " +
                           Pad("[" + mode.key + "]", 36) + " " + UseText(use);
        if (use.direction)
            line += " (left: " + entry["left"].asString() +
                    ", right: " + entry["right"].asString() + ")";
        if (!mode.offered) line += "  (not offered)";
        text += line + "\n";
    }
    Json::Value result(Json::objectValue);
    result["device"] = std::string(DeviceWord(device));
    result["language"] = language;
    result["mode"] = current;
    result["brightnessMax"] = SliderMax(panel, kBrightnessSlider);
    result["speedMax"] = SliderMax(panel, kSpeedSlider);
    // The keyboard's own ranges, where its panel has the controls.
    for (const auto& [field, max] : {std::pair{"areaMax", ComboMax(panel, kAreaCombo)},
                                     {"customGroupMax", ComboMax(panel, kCustomCombo)},
                                     {"sensitivityMax", SliderMax(panel, kSensitivitySlider)},
                                     {"audioModeMax", ComboMax(panel, kAudioModeCombo)}})
        if (max >= 0 && dynamic_cast<const devices::CTarnisKeyboardDevice*>(&device))
            result[field] = max;
    result["modes"] = list;
    call->Done(result, text);
}

void LightModes(const Call& call) {
    Device& device = *call->Device();
    WhenReady(call, device, [call, &device](Panel& panel) { ListModes(call, device, panel); });
}

// ---- light paint: keys of the custom group in use ----

constexpr std::string_view kLightTab = "deng_Op_tab";
// These buttons paint every key on or off; CarryOutPaint uses them when no key is named.
constexpr std::string_view kAllOn = "custom_bright_color_btn";
constexpr std::string_view kAllOff = "custom_off_color_btn";

// A key index is turned into the name of its button on the keyboard picture: 12 gives "light_12".
std::string LightButton(int key) {
    return "light_" + std::to_string(key);
}

// An empty key list means every key, both for `all` and for no arguments at all. The same key
// named twice is clicked twice.
struct PaintPlan {
    std::vector<int> keys;                // none: every key, with the panel's all-keys buttons
    std::optional<std::uint32_t> colour;  // none: off
};

// Everything `light paint` may refuse, before anything changes.
std::string CheckPaint(const Call& call, Device& device, const Panel& panel, PaintPlan& plan) {
    // The mode stored on the device must show the custom group. The colour option is checked next,
    // then each argument in turn.
    const int mode = LightOf(device).lightMode;
    if (!UseOf(panel, mode).customGroup) {
        const Texts texts(call->Window());
        return "the keyboard's light mode " +
               LightRequest(*call, device, panel, texts).ModeName(mode) +
               " has no custom colour groups: choose mode 19 first with korvanctl light set "
               "--mode 19";
    }
    const std::optional<std::string> colour = call->Option("colour");
    if (!colour) return "light paint needs the keys' colour: give --colour RRGGBB or --colour off";
    // "off" in any case leaves the colour empty; anything else must be RRGGBB.
    if (Lower(*colour) != "off") {
        plan.colour = ParseColour(*colour);
        if (!plan.colour)
            return "colour '" + *colour +
                   "' is not RRGGBB or off: give six hexadecimal digits, for instance ff8000";
    }
    // This driver is built from the device and only looks up key buttons, to refuse a key whose
    // button is missing from the page.
    const PageDriver page(device);
    for (const std::string& word : call->Arguments()) {
        if (Lower(word) == "all") {
            // `all` is refused whenever more than one argument is given, `all all` included.
            if (call->Arguments().size() > 1) return "all paints every key: give it alone";
            continue;
        }
        const std::optional<int> key = kbwords::KeyIndexOf(word);
        if (!key) return "unknown key '" + word + "': see korvanctl key names";
        // A name KeyIndexOf knows is still refused when the page has no light button for it.
        if (!page.Find(LightButton(*key)))
            return "the key '" + word + "' has no light on the keyboard: paint another key";
        plan.keys.push_back(*key);
    }
    return {};
}

// The panel's way: the chosen colour picked, then each key clicked on the keyboard picture of
// the lighting tab, or one of the all-keys buttons.
bool CarryOutPaint(Device& device, const PaintPlan& plan) {
    // The lighting tab is opened through a page visit. Close runs whether or not a step failed.
    // Each later step runs only while every earlier one succeeded.
    PageVisit visit(device);
    PageDriver& page = visit.Driver();
    bool ok = visit.Open(kLightTab);
    if (ok && (plan.colour || !plan.keys.empty()))
        ok = page.PickColour(kPalette, 0xFF000000u | plan.colour.value_or(0));
    if (ok && plan.keys.empty()) ok = page.Click(plan.colour ? kAllOn : kAllOff);
    for (const int key : plan.keys)
        if (ok) ok = page.Click(LightButton(key));
    visit.Close();
    return ok;
}

// The custom group is read from the keyboard after painting. The colour is split by shifts:
// 0xff8000 gives 0xff, 0x80 and 0x00, and the casts keep the low byte of each.
void PaintAnswer(const Call& call, const devices::CTarnisKeyboardDevice& kb,
                 const PaintPlan& plan) {
    Json::Value result(Json::objectValue);
    result["device"] = "keyboard";
    result["customGroup"] = kb.GetLightInfo().customGroup;
    result["colour"] = plan.colour ? Hex(static_cast<std::uint8_t>(*plan.colour >> 16),
                                         static_cast<std::uint8_t>(*plan.colour >> 8),
                                         static_cast<std::uint8_t>(*plan.colour))
                                   : "off";
    result["all"] = plan.keys.empty();
    Json::Value keys(Json::arrayValue);
    for (const int key : plan.keys) keys.append(kbwords::KeyNameOf(key));
    result["keys"] = keys;
    const std::string what =
        plan.keys.empty() ? std::string("every key") : std::to_string(plan.keys.size()) + " key(s)";
    call->Done(result, "painted " + what + " of custom group " + result["customGroup"].asString() +
                           ": " + result["colour"].asString() + "\n");
}

// The device kind is refused before any wait, so a mouse never waits for its page.
void LightPaint(const Call& call) {
    Device& device = *call->Device();
    auto* kb = dynamic_cast<devices::CTarnisKeyboardDevice*>(&device);
    if (!kb)
        return call->Refuse(
            "only the keyboard has custom colour groups: use korvanctl light "
            "paint with --device keyboard");
    // The keyboard pointer, not the base reference, is captured so CheckPaint and CarryOutPaint
    // get the keyboard type.
    WhenReady(call, device, [call, kb](Panel& panel) {
        PaintPlan plan;
        const std::string refusal = CheckPaint(call, *kb, panel, plan);
        if (!refusal.empty()) return call->Refuse(refusal);
        if (!CarryOutPaint(*kb, plan))
            return call->RefuseWithNotices(
                "the keyboard's lighting panel did not take the painting: see korvanctl light "
                "get, and try again");
        PaintAnswer(call, *kb, plan);
    });
}

// ---- light sync ----

std::vector<Device*> AttachedDevices(CMainWnd& window) {
    // Only devices that IsAttached accepts are kept; with no device host the list is empty.
    std::vector<Device*> out;
    if (DeviceHost* host = window.Devices())
        for (Device* device : host->AllDevices())
            if (IsAttached(*device)) out.push_back(device);
    return out;
}

// Adds only devices that report LightSynced, to both the JSON list and the text, which is
// comma-separated.
Json::Value SyncedWords(const std::vector<Device*>& devices, std::string& text) {
    Json::Value words(Json::arrayValue);
    for (Device* device : devices) {
        if (!device->LightSynced()) continue;
        words.append(std::string(DeviceWord(*device)));
        text += (text.empty() ? "" : ", ") + std::string(DeviceWord(*device));
    }
    return words;
}

// The device whose effect all take: the one named with --from, else the one shown.
Device* SyncSource(const Call& call, const std::vector<Device*>& attached) {
    // The --from word is compared exactly with each attached device's word, so case counts.
    const std::optional<std::string> from = call->Option("from");
    if (!from) {
        Device* shown = call->Window().SelectedDevice();
        // The call is refused here and null is returned; the caller must only stop.
        if (!shown) call->Refuse("no device is attached: plug in two devices or more");
        return shown;
    }
    for (Device* device : attached)
        if (DeviceWord(*device) == *from) return device;
    call->Refuse("the " + *from + " is not attached: name an attached device with --from");
    return nullptr;
}

// Lists the mode number of each shared effect for this product, in ascending order, with English
// names where the panel has the mode. The same number may appear more than once.
std::string SharedModes(const Device& device, const Texts& texts, const Panel& panel) {
    const std::vector<PanelMode> modes = ModesOf(panel);
    std::vector<int> numbers;
    for (const SharedEffectRow& row : SharedEffectTable())
        numbers.push_back(ModeOf(row.type, device.Product()));
    std::sort(numbers.begin(), numbers.end());
    std::string out;
    for (const int mode : numbers) {
        const std::string key = ModeKey(modes, mode);
        out += (out.empty() ? "" : ", ") + std::to_string(mode) +
               (key.empty() ? "" : " (" + texts.English(key) + ")");
    }
    return out;
}

// The source is found before the count check, so a bad --from is reported first. Two attached
// devices and two visible tabs are both needed. The panel is checked before waiting, so a page
// without one is refused at once.
void SyncOn(const Call& call) {
    const std::vector<Device*> attached = AttachedDevices(call->Window());
    Device* source = SyncSource(call, attached);
    if (!source) return;
    if (attached.size() < 2 || call->Window().VisibleTabCount() < 2)
        return call->Refuse(
            "synchronised lighting needs two attached devices or more: plug in another device");
    if (!LightPanelOf(*source))
        return call->Refuse(Owner(*source) + " page has no lighting panel in this version of " +
                            "the program: take the effect of another device with --from");
    WhenReady(call, *source, [call, source, attached](Panel& panel) {
        const Texts texts(call->Window());
        const int mode = LightOf(*source).lightMode;
        // The source's current mode must map to a shared effect. When it does not, the refusal
        // lists the modes that do.
        const auto effect = SharedEffectOf(source->Product(), mode);
        if (!effect) {
            const std::string key = ModeKey(ModesOf(panel), mode);
            return call->Refuse(Owner(*source) + " light mode " + std::to_string(mode) +
                                (key.empty() ? "" : " (" + texts.English(key) + ")") +
                                " has no effect the other devices share: choose one of the " +
                                "modes " + SharedModes(*source, texts, panel) +
                                " first with korvanctl light set --mode");
        }
        // The click counts only when the source reports synced afterwards; otherwise the call is
        // refused with notices.
        if (!PageDriver(panel).Click(kSameEffect) || !source->LightSynced())
            return call->RefuseWithNotices(Owner(*source) + " lighting panel does not offer " +
                                           "the same effect on all devices now: nothing was " +
                                           "changed");
        std::string text;
        Json::Value result(Json::objectValue);
        result["from"] = std::string(DeviceWord(*source));
        // The effect is used as an index into the same table whose names SharedModes walks.
        result["effect"] = std::string(SharedEffectTable()[static_cast<std::size_t>(*effect)].name);
        result["synced"] = SyncedWords(attached, text);
        call->Done(result, "synchronised lighting (" + result["effect"].asString() + " from the " +
                               result["from"].asString() + ") on: " + text + "\n");
    });
}

// Each device back to its own lighting, as a change on its own lighting controls does.
void SyncOff(const Call& call) {
    // Clears the flag and the tab mark on every device the host holds, attached or not. No panel
    // is needed and there is no wait, so the call completes even without a host.
    DeviceHost* host = call->Window().Devices();
    if (host) {
        for (Device* device : host->AllDevices()) {
            device->SetLightSynced(false);
            if (CDeviceOptionUI* tab = host->Selector().TabOf(*device)) tab->SetSyncMarked(false);
        }
    }
    Json::Value result(Json::objectValue);
    result["synced"] = Json::Value(Json::arrayValue);
    call->Done(result, "synchronised lighting off: each device runs its own lighting\n");
}

void LightSync(const Call& call) {
    // Only "on" or "off" are taken, in any case; any other first argument is refused.
    const std::optional<bool> on = ParseOnOff(call->Argument(0));
    if (!on)
        return call->Refuse("'" + call->Argument(0) +
                            "' is not on or off: korvanctl light sync on, or light sync off");
    if (*on) return SyncOn(call);
    SyncOff(call);
}

}  // namespace

// Each command word is bound to its handler. The handlers check their own arguments and wait for
// the page themselves.
void AddLightCommands(CommandRegistry& registry) {
    registry.Add("light get", LightGet);
    registry.Add("light set", LightSet);
    registry.Add("light modes", LightModes);
    registry.Add("light sync", LightSync);
    registry.Add("light paint", LightPaint);
}

}  // namespace korvan::app::control
