// eq, mic, monitor and voice: the headset's audio, carried out on the headset page's controls so
// that the page, the profile and the sound server change as they do for a person.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/control/CommandRegistry.h"
#include "app/control/PageDriver.h"
#include "devices/headset/HeadsetDevice.h"
#include "skin/Edit.h"
#include "skin/Slider.h"

namespace korvan::app::control {

namespace {

using devices::CTarnisHS6533Device;
using devices::headset::Word;
namespace hs = devices::headset;

using Call = std::shared_ptr<CommandCall>;

// How long OnLoadedPage lets a command wait for the headset's settings before the call is refused:
// ten seconds.
constexpr std::chrono::milliseconds kLoadDeadline{10000};

// Nominal centres of the ten bands; the page labels them by number.
constexpr std::array<int, hs::kBandCount> kBandHz = {31,   62,   125,  250,  500,
                                                     1000, 2000, 4000, 8000, 16000};

// Given when a control is not usable and the headset's audio is not ready; the equaliser also uses
// it as its own reason, having no narrower one.
constexpr std::string_view kAudioMissing =
    "the headset's audio is not available: the sound server lists no output of the headset "
    "(or the audio library did not load); plug the headset in again and check that the sound "
    "server runs (the headset page says the same)";

// Followed by a preset number from 1 to kPresetCount to name that preset's option.
constexpr std::string_view kEqOption = "6533_eq_option_";
// The custom choice, which must be checked before the user equaliser list can be worked.
constexpr std::string_view kCustomOption = "6533_eq_option_13";
// Followed by a zero-based band index: band 3 is slider 2; slider 0 also supplies the gain range
// used for every band.
constexpr std::string_view kBandSlider = "6533_eq_hz_slider_";
constexpr std::string_view kUserCombo = "custom_eq_name_combo";
constexpr std::string_view kNameEdit = "custom_eq_name_edit";
constexpr std::string_view kSaveButton = "hs_EQ_btn_save";
constexpr std::string_view kDeleteButton = "hs_EQ_btn_delete";

// The microphone and the monitoring have the same controls on the page.
struct Channel {
    std::string_view noun;  // "microphone"
    std::string_view slider;
    std::string_view option;
    // The audio word holding the level, read back after sliding to confirm that the sound server
    // took it.
    Word level;
    // The audio word for the switch; any non-zero value counts as on.
    Word on;
    std::string_view missing;  // why its row is hidden while the audio is there
};

constexpr Channel kMicrophone{
    "microphone",
    "6533_MicIn_slider",
    "6533_MicIn_option",
    Word::MicInValue,
    Word::MicInSelect,
    "the headset's microphone is not available: the sound server has no such source; plug the "
    "headset in again, and see the sound server's inputs (pactl list sources short)"};

constexpr Channel kMonitoring{
    "monitoring",
    "6533_MicMoniter_slider",
    "6533_MicMoniter_option",
    Word::MicMoniterValue,
    Word::MicMoniterSelect,
    "the headset's monitoring is not available: its sound card offers no side tone control; "
    "monitoring needs the headset's own USB sound card (see the headset page)"};

// Numbered(kEqOption, 3) gives "6533_eq_option_3".
std::string Numbered(std::string_view prefix, int n) {
    return std::string(prefix) + std::to_string(n);
}

// Compares byte by byte, ignoring case; names of different lengths are never equal.
bool SameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Takes a whole decimal int that fills the text: "+4" gives 4 and "-4" gives -4, but "+-4", "+",
// "", " 4", "4x", "5.5" and values beyond int all give nullopt.
std::optional<int> Integer(std::string_view text) {
    int value = 0;
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Only the exact lowercase words: "On" or "1" give nullopt, which the callers refuse.
std::optional<bool> Switch(std::string_view text) {
    if (text == "on") return true;
    if (text == "off") return false;
    return std::nullopt;
}

// {"a", "b"} gives "a, b"; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

struct Range {
    int min = 0;
    int max = 0;
    // Both ends are included.
    bool Holds(int value) const { return value >= min && value <= max; }
    std::string Text() const { return std::to_string(min) + " to " + std::to_string(max); }
};

// A missing slider gives {0, 0}, so only 0 passes Holds and a refusal names the range "0 to 0".
Range RangeOf(const PageDriver& page, std::string_view slider) {
    const auto* control = page.Find<skin::CSliderUI>(slider);
    return control ? Range{control->GetMinValue(), control->GetMaxValue()} : Range{};
}

// The headset of the call, or null when the call is already refused.
CTarnisHS6533Device* Headset(const Call& call) {
    // A call that is already finished is not refused a second time.
    auto* headset = dynamic_cast<CTarnisHS6533Device*>(call->Device());
    if (!headset && !call->Finished())
        call->Refuse("the device is not the headset: name it with --device headset");
    return headset;
}

// Refuses when the page does not offer `control` (the audio library cannot serve it).
bool Offered(const Call& call, CTarnisHS6533Device& headset, const PageDriver& page,
             std::string_view control, std::string_view missing) {
    if (page.Usable(control)) return true;
    // With the audio ready the control's own reason is given, otherwise the general one that the
    // headset's audio itself is missing.
    call->Refuse(std::string(headset.AudioReady() ? missing : kAudioMissing));
    return false;
}

// ---- microphone and monitoring ----

Json::Value ChannelJson(const CTarnisHS6533Device& headset, const Channel& channel) {
    // Level and switch come from the headset's audio words, not from the page's controls.
    Json::Value result(Json::objectValue);
    result["device"] = "headset";
    result["level"] = headset.Audio().WordOf(channel.level);
    result["on"] = headset.Audio().WordOf(channel.on) != 0;
    return result;
}

std::string ChannelText(const CTarnisHS6533Device& headset, const Channel& channel) {
    return std::string(channel.noun) + ": " +
           (headset.Audio().WordOf(channel.on) != 0 ? "on" : "off") + ", level " +
           std::to_string(headset.Audio().WordOf(channel.level)) + "\n";
}

void GetChannel(const Call& call, const Channel& channel) {
    CTarnisHS6533Device* headset = Headset(call);
    if (!headset) return;
    PageDriver page(*headset);
    // The channel's slider being usable stands for the whole channel being offered.
    if (!Offered(call, *headset, page, channel.slider, channel.missing)) return;
    call->Done(ChannelJson(*headset, channel), ChannelText(*headset, channel));
}

void SetChannel(const Call& call, const Channel& channel) {
    CTarnisHS6533Device* headset = Headset(call);
    if (!headset) return;
    PageDriver page(*headset);
    if (!Offered(call, *headset, page, channel.slider, channel.missing)) return;

    const auto levelText = call->Option("level");
    const auto stateText = call->Option("state");
    // Both options are optional, but at least one is needed.
    if (!levelText && !stateText)
        return call->Refuse("nothing to change: give --level N or --state on|off");
    // The limits come from the page's slider, so they follow whatever the page allows.
    const Range range = RangeOf(page, channel.slider);
    std::optional<int> level;
    if (levelText) {
        level = Integer(*levelText);
        // With a slider from 0 to 100, "--level 120" and "--level 5.5" are both refused before
        // anything on the page is touched.
        if (!level || !range.Holds(*level))
            return call->Refuse("the " + std::string(channel.noun) + " level '" + *levelText +
                                "' is out of range: give a whole number from " + range.Text());
    }
    std::optional<bool> on;
    if (stateText) {
        on = Switch(*stateText);
        if (!on) return call->Refuse("--state takes on or off, not '" + *stateText + "'");
    }

    const hs::HeadsetAudioControls& audio = headset->Audio();
    // The level goes first and must pass twice: the slide must succeed and the audio word must
    // read back the asked value. On failure the switch is not tried, so the refusal can say that
    // nothing changed.
    if (level && (!page.Slide(channel.slider, *level) || audio.WordOf(channel.level) != *level)) {
        // The slider shows what the sound server holds.
        if (auto* slider = page.Find<skin::CSliderUI>(channel.slider))
            slider->SetValue(audio.WordOf(channel.level));
        return call->RefuseWithNotices("the sound server did not take the " +
                                       std::string(channel.noun) +
                                       " level: nothing was changed; check that it runs and "
                                       "still lists the headset, then try again");
    }
    // A switch that fails after the level was taken says so, since the level stays changed.
    if (on && !page.Check(channel.option, *on)) {
        return call->RefuseWithNotices(
            "the sound server did not switch the " + std::string(channel.noun) + " " +
            (*on ? "on" : "off") + (level ? " (its level was set)" : "") +
            "; check that it runs and still lists the headset, then try again");
    }
    // The answer is read back from the audio words after the changes.
    call->Done(ChannelJson(*headset, channel), ChannelText(*headset, channel));
}

// ---- equaliser ----

// What the equaliser is set to, by the command line's names.
struct EqChoice {
    std::string kind;  // "preset", "user", "custom" or "none"
    Json::Value name;  // "Preset 3", the user equaliser's name, "Custom"; null for none
};

// EqType from 1 to kPresetCount gives that preset, e.g. 3 gives "Preset 3"; kCustomEq gives the
// selected user equaliser's name, or "Custom" when none is selected; any other value gives none.
EqChoice ChoiceOf(const hs::HeadsetAudioControls& audio) {
    const int type = audio.WordOf(Word::EqType);
    if (type >= 1 && type <= hs::kPresetCount) return {"preset", "Preset " + std::to_string(type)};
    if (type != hs::kCustomEq) return {"none", Json::Value()};
    if (const auto selection = audio.Selection())
        return {"user", audio.UserEqualiserNames()[*selection]};
    return {"custom", "Custom"};
}

Json::Value EqJson(const hs::HeadsetAudioControls& audio) {
    const EqChoice choice = ChoiceOf(audio);
    Json::Value result(Json::objectValue);
    result["device"] = "headset";
    result["preset"] = choice.name;
    result["kind"] = choice.kind;
    Json::Value bands(Json::arrayValue);
    // The array counts from 0, while the output numbers the bands from 1.
    for (std::size_t i = 0; i < kBandHz.size(); ++i) {
        Json::Value band(Json::objectValue);
        band["band"] = static_cast<int>(i + 1);
        band["hz"] = kBandHz[i];
        band["gain"] = audio.BandValues()[i];
        bands.append(band);
    }
    result["bands"] = bands;
    Json::Value user(Json::arrayValue);
    for (const std::string& name : audio.UserEqualiserNames()) user.append(name);
    result["user"] = user;
    return result;
}

// PadLeft("62", 7) gives five spaces before "62"; text already at or past the width is left as it
// is.
std::string PadLeft(std::string text, std::size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::string EqText(const hs::HeadsetAudioControls& audio) {
    const EqChoice choice = ChoiceOf(audio);
    std::string text = "equaliser: " + (choice.name.isNull() ? "none" : choice.name.asString());
    if (choice.kind == "user") text += " (user equaliser)";
    if (choice.kind == "custom") text += " (bands not saved)";
    text += "\n";
    for (std::size_t i = 0; i < kBandHz.size(); ++i) {
        const int gain = audio.BandValues()[i];
        // Band 2 at gain 3 gives "  band  2     62 Hz   +3"; a zero gain gets no sign and a
        // negative one keeps its minus.
        text += "  band " + PadLeft(std::to_string(i + 1), 2) +
                PadLeft(std::to_string(kBandHz[i]), 7) + " Hz" +
                PadLeft((gain > 0 ? "+" : "") + std::to_string(gain), 5) + "\n";
    }
    const auto& names = audio.UserEqualiserNames();
    text += "user equalisers: " + (names.empty() ? std::string("none") : Joined(names)) + "\n";
    return text;
}

// The first name equal to the given one without regard to case; its position is what
// ChooseUserEqualiser selects in the combo.
std::optional<std::size_t> UserIndex(const hs::HeadsetAudioControls& audio, std::string_view name) {
    const auto& names = audio.UserEqualiserNames();
    const auto it = std::ranges::find_if(names, [&](const auto& n) { return SameName(n, name); });
    if (it == names.end()) return std::nullopt;
    return static_cast<std::size_t>(it - names.begin());
}

// A built-in preset as "Preset N" or "N".
std::optional<int> PresetNumber(std::string_view name) {
    constexpr std::string_view kWord = "preset";
    // The prefix is stripped only when something follows it, so name cannot be empty at the
    // front() check below.
    if (name.size() > kWord.size() && SameName(name.substr(0, kWord.size()), kWord)) {
        name.remove_prefix(kWord.size());
        if (name.front() == ' ') name.remove_prefix(1);
    }
    // "Preset 3", "preset3" and "3" give 3; "Preset", "Preset  3" (two spaces), "+3" and "-3" fail
    // this digit test.
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name.front())))
        return std::nullopt;
    const auto number = Integer(name);
    // Numbers outside 1 to kPresetCount give nullopt, so the caller can name the valid range.
    if (!number || *number < 1 || *number > hs::kPresetCount) return std::nullopt;
    return number;
}

// A user equaliser's name wins over a preset's, so that every one of them can be chosen.
struct EqTarget {
    // FindEqualiser sets exactly one of the two.
    std::optional<int> preset;
    std::optional<std::size_t> user;
};

std::optional<EqTarget> FindEqualiser(const hs::HeadsetAudioControls& audio,
                                      std::string_view name) {
    // A user equaliser called "3" is therefore chosen over Preset 3.
    if (const auto user = UserIndex(audio, name)) return EqTarget{std::nullopt, user};
    if (const auto preset = PresetNumber(name)) return EqTarget{preset, std::nullopt};
    return std::nullopt;
}

struct BandChange {
    int band;  // 1-10
    int gain;
};

// BAND=GAIN words; the refusal's text on a bad one.
std::optional<std::string> ParseBands(const std::vector<std::string>& words, const Range& range,
                                      std::vector<BandChange>& changes) {
    // Checks the words in order and stops at the first bad one; nullopt means every word was good.
    // "3=-4" gives band 3 at -4, while "3-4" and "=4" are not band changes, "11=0" names no band,
    // and "3=1 3=2" gives a band twice.
    for (const std::string& word : words) {
        const std::size_t equals = word.find('=');
        const auto band =
            equals == std::string::npos ? std::nullopt : Integer(word.substr(0, equals));
        const auto gain =
            equals == std::string::npos ? std::nullopt : Integer(word.substr(equals + 1));
        if (!band || !gain)
            return "'" + word + "' is not a band change: write BAND=GAIN, e.g. 3=-4";
        // The band is checked before the gain, so a bad band is reported even when its gain is bad
        // too.
        if (*band < 1 || *band > hs::kBandCount)
            return "band " + std::to_string(*band) + " does not exist: the bands are 1 to " +
                   std::to_string(hs::kBandCount);
        if (!range.Holds(*gain))
            return "the gain " + std::to_string(*gain) + " of band " + std::to_string(*band) +
                   " is out of range: give a whole number from " + range.Text();
        // A linear search over the changes so far, which never hold more than kBandCount entries.
        if (std::ranges::any_of(changes, [&](const BandChange& c) { return c.band == *band; }))
            return "band " + std::to_string(*band) + " is given twice: give each band once";
        changes.push_back({*band, *gain});
    }
    return std::nullopt;
}

bool EqualiserOffered(const Call& call, CTarnisHS6533Device& headset, const PageDriver& page) {
    // The first preset's option stands for the whole equaliser being offered.
    return Offered(call, headset, page, Numbered(kEqOption, 1), kAudioMissing);
}

void GetEq(const Call& call) {
    CTarnisHS6533Device* headset = Headset(call);
    if (!headset) return;
    PageDriver page(*headset);
    if (!EqualiserOffered(call, *headset, page)) return;
    call->Done(EqJson(headset->Audio()), EqText(headset->Audio()));
}

// The user equaliser list is worked only while the custom choice is on, as on the page.
bool ChooseUserEqualiser(PageDriver& page, std::size_t index) {
    // Selecting fails if either step fails; the combo is chosen by position in the user names
    // list.
    return page.Check(kCustomOption, true) && page.Choose(kUserCombo, static_cast<int>(index));
}

void SetEq(const Call& call) {
    CTarnisHS6533Device* headset = Headset(call);
    if (!headset) return;
    PageDriver page(*headset);
    if (!EqualiserOffered(call, *headset, page)) return;
    const hs::HeadsetAudioControls& audio = headset->Audio();

    std::optional<EqTarget> target;
    if (const auto name = call->Option("preset")) {
        target = FindEqualiser(audio, *name);
        if (!target) {
            const auto& names = audio.UserEqualiserNames();
            return call->Refuse("no equaliser is called '" + *name + "': choose Preset 1 to " +
                                std::to_string(hs::kPresetCount) +
                                (names.empty() ? std::string() : " or one of " + Joined(names)) +
                                " (see korvanctl eq get)");
        }
    }
    std::vector<BandChange> changes;
    // Every band word is parsed before anything is changed, so a bad word refuses the call with
    // the page untouched.
    if (const auto bad =
            ParseBands(call->Arguments(), RangeOf(page, Numbered(kBandSlider, 0)), changes))
        return call->Refuse(*bad);
    if (!target && changes.empty())
        return call->Refuse("nothing to change: give --preset NAME or BAND=GAIN words");

    // The equaliser is chosen before any band is slid, so band words given together with --preset
    // act on the chosen equaliser.
    if (target) {
        const bool chosen = target->preset ? page.Check(Numbered(kEqOption, *target->preset), true)
                                           : ChooseUserEqualiser(page, *target->user);
        if (!chosen)
            return call->RefuseWithNotices(
                "the headset page did not take the equaliser: nothing was changed; see korvanctl "
                "eq get");
    }
    // Bands are slid in the order given; a failure stops the loop with the earlier bands already
    // changed, which is why the refusal points to eq get.
    for (const BandChange& change : changes) {
        if (!page.Slide(Numbered(kBandSlider, change.band - 1), change.gain))
            return call->RefuseWithNotices("the headset page did not take band " +
                                           std::to_string(change.band) +
                                           "; see korvanctl eq get for what it holds");
    }
    // The answer is read back from the audio state after all changes.
    call->Done(EqJson(audio), EqText(audio));
}

// The name typed into the page's name edit and saved, as a person does; the edit is given back
// its text afterwards.
void SaveEq(const Call& call) {
    CTarnisHS6533Device* headset = Headset(call);
    if (!headset) return;
    PageDriver page(*headset);
    if (!EqualiserOffered(call, *headset, page)) return;
    const hs::HeadsetAudioControls& audio = headset->Audio();
    const std::string& name = call->Argument(0);

    // The save button being unusable is taken to mean the equaliser is on a preset.
    if (!page.Usable(kSaveButton))
        return call->Refuse(
            "the equaliser is on a preset: a user equaliser is saved from changed bands; change "
            "a band first (korvanctl eq set BAND=GAIN), or choose a user equaliser");
    // An empty name needs a selected user equaliser; a non-empty name adds a new entry, so the
    // list must still have room below kMaxUserEqualisers.
    if (name.empty() && !audio.Selection())
        return call->Refuse(
            "no user equaliser is chosen: give a name to save the bands as a new one");
    if (!name.empty() && audio.UserEqualiserNames().size() >= hs::kMaxUserEqualisers)
        return call->Refuse("there are already " + std::to_string(hs::kMaxUserEqualisers) +
                            " user equalisers: delete one first (korvanctl eq delete NAME)");

    // The edit's text is kept and put back whether or not the save went through, so the page keeps
    // what a person had typed.
    auto* edit = page.Find<skin::CEditUI>(kNameEdit);
    const std::string typed = edit ? edit->GetText() : std::string();
    const std::size_t before = audio.UserEqualiserNames().size();
    const bool clicked = page.Type(kNameEdit, name) && page.Click(kSaveButton);
    if (edit) edit->SetText(typed);
    // A new name counts as saved only when the list grew by exactly one; saving without a name
    // adds no entry, so it counts when typing and clicking succeeded and nothing was told on the
    // call.
    const bool saved = name.empty() ? clicked && call->Answers().told.empty()
                                    : audio.UserEqualiserNames().size() == before + 1;
    if (!saved)
        return call->RefuseWithNotices(
            "the headset page did not save the equaliser: nothing was "
            "changed; see korvanctl eq get");
    call->Done(EqJson(audio), EqText(audio));
}

void DeleteEq(const Call& call) {
    CTarnisHS6533Device* headset = Headset(call);
    if (!headset) return;
    PageDriver page(*headset);
    if (!EqualiserOffered(call, *headset, page)) return;
    const hs::HeadsetAudioControls& audio = headset->Audio();
    const std::string& name = call->Argument(0);
    // Matched without regard to case, so "bass" deletes "Bass".
    const auto index = UserIndex(audio, name);
    if (!index) {
        const auto& names = audio.UserEqualiserNames();
        return call->Refuse("no user equaliser is called '" + name + "': " +
                            (names.empty() ? std::string("there are none")
                                           : "the user equalisers are " + Joined(names)));
    }
    const std::size_t before = audio.UserEqualiserNames().size();
    // EqType is read before the list is worked, because choosing a user equaliser turns the custom
    // choice on; a custom or user choice is left on the custom choice afterwards.
    const int preset = audio.WordOf(Word::EqType);
    // Deleting counts only when selecting and clicking succeed and the list is exactly one
    // shorter.
    if (!ChooseUserEqualiser(page, *index) || !page.Click(kDeleteButton) ||
        audio.UserEqualiserNames().size() != before - 1)
        return call->RefuseWithNotices(
            "the headset page did not delete the equaliser; see korvanctl eq get");
    // The list is reached through the custom choice; a preset that was chosen is chosen again,
    // so that deleting leaves what is heard alone.
    if (preset >= 1 && preset <= hs::kPresetCount) page.Check(Numbered(kEqOption, preset), true);
    call->Done(EqJson(audio), EqText(audio));
}

// ---- voice changer ----

constexpr std::string_view kVoiceSwitch = "magic_enable_option";
// Followed by an effect number from 1 to kVoiceEffects.
constexpr std::string_view kVoiceEffect = "magic_option_";
constexpr int kVoiceEffects = 4;
constexpr std::string_view kVoiceMissing =
    "the headset's voice changer is not available: the audio library does not offer it for the "
    "headset's microphone (see the headset page)";

// An effect word outside 1 to kVoiceEffects, such as 0, is given as null.
Json::Value VoiceJson(const hs::HeadsetAudioControls& audio) {
    Json::Value result(Json::objectValue);
    result["device"] = "headset";
    result["on"] = audio.WordOf(Word::MagicEnable) != 0;
    const int effect = audio.WordOf(Word::MagicType);
    result["effect"] = effect >= 1 && effect <= kVoiceEffects ? Json::Value(effect) : Json::Value();
    return result;
}

std::string VoiceText(const hs::HeadsetAudioControls& audio) {
    const int effect = audio.WordOf(Word::MagicType);
    return std::string("voice changer: ") + (audio.WordOf(Word::MagicEnable) != 0 ? "on" : "off") +
           ", effect " +
           (effect >= 1 && effect <= kVoiceEffects ? std::to_string(effect) : std::string("none")) +
           "\n";
}

void GetVoice(const Call& call) {
    CTarnisHS6533Device* headset = Headset(call);
    if (!headset) return;
    PageDriver page(*headset);
    // The switch being usable stands for the whole voice changer being offered.
    if (!Offered(call, *headset, page, kVoiceSwitch, kVoiceMissing)) return;
    call->Done(VoiceJson(headset->Audio()), VoiceText(headset->Audio()));
}

void SetVoice(const Call& call) {
    CTarnisHS6533Device* headset = Headset(call);
    if (!headset) return;
    PageDriver page(*headset);
    if (!Offered(call, *headset, page, kVoiceSwitch, kVoiceMissing)) return;
    const hs::HeadsetAudioControls& audio = headset->Audio();

    const auto stateText = call->Option("state");
    const auto effectText = call->Option("effect");
    if (!stateText && !effectText)
        return call->Refuse("nothing to change: give --state on|off or --effect N");
    std::optional<bool> on;
    if (stateText) {
        on = Switch(*stateText);
        if (!on) return call->Refuse("--state takes on or off, not '" + *stateText + "'");
    }
    std::optional<int> effect;
    if (effectText) {
        effect = Integer(*effectText);
        // The effect is checked against the state this call ends with: the --state given, else the
        // current one, so "--state off --effect 2" is refused even while the changer is on.
        if (!effect || *effect < 1 || *effect > kVoiceEffects)
            return call->Refuse("there is no voice effect '" + *effectText + "': give 1 to " +
                                std::to_string(kVoiceEffects));
        // The effects are offered only while the changer is on.
        if (!on.value_or(audio.WordOf(Word::MagicEnable) != 0))
            return call->Refuse(
                "the voice changer is off: switch it on with --state on to choose an effect");
    }

    // The switch goes before the effect because the effects are offered only while the changer is
    // on.
    if (on && !page.Check(kVoiceSwitch, *on))
        return call->RefuseWithNotices("the audio library did not switch the voice changer " +
                                       std::string(*on ? "on" : "off") +
                                       ": nothing was changed; see korvanctl voice get");
    // The effect is confirmed by reading MagicType back, not only by the check succeeding.
    if (effect && (!page.Check(Numbered(kVoiceEffect, *effect), true) ||
                   audio.WordOf(Word::MagicType) != *effect))
        return call->RefuseWithNotices("the audio library did not take the voice effect" +
                                       std::string(on ? " (the voice changer was switched)" : "") +
                                       "; see korvanctl voice get");
    call->Done(VoiceJson(audio), VoiceText(audio));
}

// A headset just found shows its page's audio state only once its settings are loaded: a command
// waits for that.
CommandHandler OnLoadedPage(std::function<void(const Call&)> handler) {
    // Refuses a call that is not for the headset, runs the handler at once when the page is
    // loaded, and otherwise asks the call to wait until PageLoaded is true, refusing with the
    // message after kLoadDeadline.
    return [handler = std::move(handler)](const Call& call) {
        CTarnisHS6533Device* headset = Headset(call);
        if (!headset) return;
        if (headset->PageLoaded()) return handler(call);
        // The call is captured as a copy of its shared pointer, so the waiting handler keeps the
        // call alive until it runs or the deadline passes.
        call->When([headset] { return headset->PageLoaded(); }, [handler, call] { handler(call); },
                   "the headset's settings did not load: plug it in again and retry",
                   kLoadDeadline);
    };
}

}  // namespace

void AddHeadsetCommands(CommandRegistry& registry) {
    // Every headset command goes through OnLoadedPage and is registered with ctl::kHeadset.
    const auto add = [&registry](std::string_view name, std::function<void(const Call&)> run) {
        registry.Add(name, OnLoadedPage(std::move(run)), ctl::kHeadset);
    };
    add("eq get", GetEq);
    add("eq set", SetEq);
    add("eq save", SaveEq);
    add("eq delete", DeleteEq);
    // Microphone and monitoring share GetChannel and SetChannel and differ only in the Channel
    // table passed.
    add("mic get", [](const Call& call) { GetChannel(call, kMicrophone); });
    add("mic set", [](const Call& call) { SetChannel(call, kMicrophone); });
    add("monitor get", [](const Call& call) { GetChannel(call, kMonitoring); });
    add("monitor set", [](const Call& call) { SetChannel(call, kMonitoring); });
    add("voice get", GetVoice);
    add("voice set", SetVoice);
}

}  // namespace korvan::app::control
