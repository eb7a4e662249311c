/*
 * Turns korvanctl's button and assignment words into the panel's key assignment codes, and turns
 * codes back into words. Each category has a word table that pairs panel text keys with words.
 * CodeOfWord goes from a word to its text key and then to the panel row holding that key;
 * WordOfCode goes the other way through kc::RowOf. ParseAssignment sends the first word to one
 * parser per category, and each parser returns either a code or an error saying what it takes.
 * DescribeAssignment switches on the code's type and falls back to "other" with the code in hex.
 * Key words are built once, from the keyboard key name table.
 */
#include "app/control/MouseButtonWords.h"
#include "app/control/Numbers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "devices/keyboard/KeyTables.h"
#include "panels/KeyCodes.h"

namespace korvan::app::control {
namespace {

namespace kc = panels::keycodes;
using storage::KeyAssignmentCode;

// A word's index here is the logical button number that ButtonOfWord returns, and MouseCommands
// uses that number to index the mouse's key records, so the order matters.
constexpr std::array<std::string_view, 11> kButtonWords = {
    "left",     "right",     "middle",    "forward",   "back", "dpi-up",
    "dpi-down", "dpi-cycle", "game-mode", "dpi-shift", "fire"};

// The word of each row of a panel table, by the row's text key.
struct RowWord {
    // Matched against the textKey of a kc::NamedCode row in the panel table.
    std::string_view textKey;
    // The word given after the category on the command line, and the word DescribeAssignment
    // shows.
    std::string_view word;
};

// If the panel table lacks one of these text keys, its word never parses and never shows.
constexpr RowWord kMouseWords[] = {{"mouse_key_left", "left"},
                                   {"mouse_key_middle", "middle"},
                                   {"mouse_key_right", "right"},
                                   {"mouse_key_forward", "forward"},
                                   {"mouse_key_back", "back"}};
// Given after the dpi category, e.g. "dpi up".
constexpr RowWord kDpiWords[] = {
    {"mouse_key_DPI_add", "up"}, {"mouse_key_DPI_sub", "down"}, {"mouse_key_DPI_loop", "cycle"}};
// The order here is the order the error for a bad media word lists them in.
constexpr RowWord kMediaWords[] = {{"media_text", "player"},
                                   {"media_play", "play-pause"},
                                   {"media_stop", "stop"},
                                   {"media_prev", "previous"},
                                   {"media_next", "next"},
                                   {"media_vol_sub", "volume-down"},
                                   {"media_vol_add", "volume-up"},
                                   {"media_mute", "mute"},
                                   {"web_text", "browser"},
                                   {"web_refresh", "browser-refresh"},
                                   {"wed_stop", "browser-stop"},
                                   {"wed_back", "browser-back"},
                                   {"wed_forward", "browser-forward"},
                                   {"wed_favorite", "browser-favourites"},
                                   {"web_search", "browser-search"},
                                   {"media_mypc", "computer"},
                                   {"media_calc", "calculator"},
                                   {"media_mail", "mail"}};
// Given after the system category, e.g. "system sleep".
constexpr RowWord kSystemWords[] = {
    {"system_power", "power"}, {"system_sleep", "sleep"}, {"system_wake_up", "wake-up"}};
// Given after combo; DescribeAssignment also requires the code's modifier byte to match the first
// Combinations row.
constexpr RowWord kComboWords[] = {{"custem_open", "open"},
                                   {"custem_new", "new"},
                                   {"custem_undo", "undo"},
                                   {"custem_save", "save"},
                                   {"custem_copy", "copy"},
                                   {"custem_cut", "cut"},
                                   {"custem_paste", "paste"},
                                   {"custem_find", "find"},
                                   {"custem_select_all", "select-all"},
                                   {"custem_narrow", "zoom-out"},
                                   {"custem_magnify", "zoom-in"}};

// The modifier bits of a key code; the mouse's key category offers the left-hand four.
constexpr std::array<std::string_view, 8> kModifierWords = {
    "ctrl", "shift", "alt", "win", "right-ctrl", "right-shift", "right-alt", "right-win"};
// ParseKey accepts only the first four modifier words, but KeyText shows all eight bits.
constexpr int kOfferedModifiers = 4;

// A special-type code whose value1 equals this is shown as game-mode; any other special code is
// shown as other.
constexpr std::uint8_t kGameMode = 0x1B;
// Gun codes take recoil table numbers 0 to kGunKeys - 1, i.e. 0 to 3.
constexpr int kGunKeys = 4;
// Upper bound of a wheel or swing count; its lower bound is 1.
constexpr int kMaxWheelCount = 127;
// Upper bound of a wheel or swing delay and speed, whose lower bound is 0.
constexpr int kMaxNibble = 15;
// Used when fire is given with no interval.
constexpr int kFireInterval = 50;
// Used when fire is given without shots, even if an interval is given.
constexpr int kFireShots = 2;

// Lowercases each byte through std::tolower and turns spaces into hyphens, so "Page Down" becomes
// "page-down". The cast to unsigned char keeps tolower defined for bytes above 127.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == ' ') c = '-';
    }
    return out;
}

// Joins the words with ", " in table order, so kDpiWords gives "up, down, cycle".
template <std::size_t N>
std::string WordList(const RowWord (&words)[N]) {
    std::string out;
    for (const RowWord& w : words) {
        if (!out.empty()) out += ", ";
        out += w.word;
    }
    return out;
}

// Linear search by text key. When a row has no word it returns an empty view, which callers read
// as no match.
template <std::size_t N>
std::string_view WordOfRow(const RowWord (&words)[N], std::string_view textKey) {
    for (const RowWord& w : words)
        if (w.textKey == textKey) return w.word;
    return {};
}

// The table row a word names.
template <std::size_t N>
std::optional<KeyAssignmentCode> CodeOfWord(std::span<const kc::NamedCode> table,
                                            const RowWord (&words)[N], std::string_view word) {
    // Each matching word is tried in order and the panel table is scanned for its text key; a key
    // missing from the table moves on to later entries rather than stopping.
    for (const RowWord& w : words) {
        if (w.word != word) continue;
        for (const kc::NamedCode& row : table)
            if (row.textKey == w.textKey) return row.code;
    }
    return std::nullopt;
}

// The word of a table row with the code's values.
template <std::size_t N>
std::string WordOfCode(std::span<const kc::NamedCode> table, const RowWord (&words)[N],
                       KeyAssignmentCode code) {
    // No matching panel row, or a row with no word, gives an empty string, which
    // DescribeAssignment reads as "no word".
    const std::optional<int> row = kc::RowOf(table, code);
    return row ? std::string(WordOfRow(words, table[static_cast<std::size_t>(*row)].textKey))
               : std::string();
}

// Plain keys of the key name table (no modifier of their own), by word.
struct KeyWord {
    std::string word;
    // The key code's value2 for this key; value1 is always zero for these entries.
    std::uint8_t usage = 0;
};

// Built on the first call and kept for the program's life; the function-local static initialises
// only once, even when several threads call it.
const std::vector<KeyWord>& KeyWords() {
    static const std::vector<KeyWord> kWords = [] {
        std::vector<KeyWord> out;
        constexpr std::string_view kPrefix = "keyboard_key_";
        for (const kc::NamedCode& row : devices::keyboard::KeyNameTable()) {
            // Skips rows that are not plain keys: another type, any modifier bits in value1, a
            // zero value2, or a text key without the prefix.
            if (row.code.type != kc::kTypeKey || row.code.value1 != 0 || row.code.value2 == 0 ||
                !row.textKey.starts_with(kPrefix))
                continue;
            // The rest of the text key, lowercased; a text key keyboard_key_F5 would give f5.
            std::string word = Lower(row.textKey.substr(kPrefix.size()));
            // This one table name is shown and parsed as backslash instead.
            if (word == "xiegang") word = "backslash";
            // The first row for each value2 wins, so a second text key for the same usage adds no
            // word.
            if (std::none_of(out.begin(), out.end(),
                             [&](const KeyWord& k) { return k.usage == row.code.value2; }))
                out.push_back({word, row.code.value2});
        }
        return out;
    }();
    return kWords;
}

// Two lowercase hex digits of the low byte, e.g. 300 gives "2c".
std::string HexByte(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x", value & 0xFF);
    return text;
}

// Each set bit of value1 adds its modifier word and a plus, with bit 0 being ctrl. The key word
// follows, or usage-XX when no word fits, so value1 3 with an unnamed usage 0x87 gives
// "ctrl+shift+usage-87".
std::string KeyText(KeyAssignmentCode code) {
    std::string text;
    for (std::size_t bit = 0; bit < kModifierWords.size(); ++bit) {
        if (!(code.value1 & (1u << bit))) continue;
        text += std::string(kModifierWords[bit]) + "+";
    }
    for (const KeyWord& key : KeyWords())
        if (key.usage == code.value2) return text + key.word;
    // With value2 zero only the modifiers remain and the trailing plus is cut. With no modifiers
    // either, size() - 1 wraps to npos and substr gives an empty string.
    return code.value2 ? text + "usage-" + HexByte(code.value2) : text.substr(0, text.size() - 1);
}

// Values in the order ParseWheel reads them: direction word, count, delay, speed. A nonzero
// direction shows the second word.
std::vector<std::string> WheelValues(const kc::WheelSetting& s, std::string_view first,
                                     std::string_view second) {
    return {std::string(s.direction ? second : first), std::to_string(s.count),
            std::to_string(s.delay), std::to_string(s.speed)};
}

// An error result carries no code, so callers test code rather than error.
CodeOrError Wrong(std::string error) {
    return {std::nullopt, std::move(error)};
}

// "<dir> [<count> [<delay> [<speed>]]]" of the wheel categories.
CodeOrError ParseWheel(const std::vector<std::string>& words, std::string_view first,
                       std::string_view second, bool swing) {
    // For wheel this reads "wheel up|down [<count 1-127> [<delay 0-15> [<speed 0-15>]]]".
    const std::string usage = words[0] + " " + std::string(first) + "|" + std::string(second) +
                              " [<count 1-127> [<delay 0-15> [<speed 0-15>]]]";
    // Takes the category, a direction and up to three numbers. The direction must equal one of the
    // two words exactly, case included.
    if (words.size() < 2 || words.size() > 5 || (words[1] != first && words[1] != second))
        return Wrong("'" + words[0] + "' takes: " + usage);
    kc::WheelSetting s;
    s.direction = words[1] == second ? 1 : 0;
    // Count starts at 1 because 0 is out of its range; delay and speed keep WheelSetting's own
    // initial values.
    s.count = 1;
    // Argument i fills fields[i - 2] within lowest and highest[i - 2], so "wheel down 5 3" sets
    // count 5 and delay 3 and leaves speed alone.
    int* fields[] = {&s.count, &s.delay, &s.speed};
    const int highest[] = {kMaxWheelCount, kMaxNibble, kMaxNibble};
    const int lowest[] = {1, 0, 0};
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::optional<int> v = WholeNumber(words[i]);
        if (!v || *v < lowest[i - 2] || *v > highest[i - 2])
            return Wrong("'" + words[i] + "' is out of range: " + words[0] + " takes " + usage);
        *fields[i - 2] = *v;
    }
    // The same setting, encoded as a swing or a wheel code by the caller's choice.
    return {swing ? kc::EncodeSwing(s) : kc::EncodeWheel(s), {}};
}

// Takes exactly one key name with at most one modifier, matched after Lower, so "Ctrl+C" and
// "ctrl+c" give the same code.
CodeOrError ParseKey(const std::vector<std::string>& words) {
    const std::string usage = "key [ctrl+|shift+|alt+|win+]<key>, e.g. key f5 or key ctrl+c";
    if (words.size() != 2) return Wrong("'key' takes: " + usage);
    std::string name = Lower(words[1]);
    std::uint8_t modifier = 0;
    // Only the first plus splits, so "ctrl+shift+c" looks up "shift+c" and fails. A name that is
    // only "+" or ends in "+" is looked up whole.
    if (const std::size_t plus = name.find('+');
        plus != std::string::npos && plus + 1 < name.size()) {
        const std::string_view mod(name.data(), plus);
        const auto it =
            std::find(kModifierWords.begin(), kModifierWords.begin() + kOfferedModifiers, mod);
        if (it == kModifierWords.begin() + kOfferedModifiers)
            return Wrong("'" + std::string(mod) +
                         "' is not a modifier: give ctrl, shift, alt or "
                         "win");
        // The modifier bit is the word's index: ctrl 1, shift 2, alt 4, win 8.
        modifier = static_cast<std::uint8_t>(1u << (it - kModifierWords.begin()));
        name = name.substr(plus + 1);
    }
    for (const KeyWord& key : KeyWords())
        if (key.word == name) return {KeyAssignmentCode{kc::kTypeKey, modifier, key.usage}, {}};
    std::string keys;
    // The error lists every key word, separated by spaces.
    for (const KeyWord& key : KeyWords()) keys += (keys.empty() ? "" : " ") + key.word;
    return Wrong("there is no key '" + words[1] + "': name one of " + keys);
}

CodeOrError ParseMacro(const std::vector<std::string>& words,
                       const std::vector<std::string>& macroNames) {
    // Takes the category, a macro name and an optional repeat count.
    if (words.size() < 2 || words.size() > 3)
        return Wrong("'macro' takes: macro <name> [<times 1-255>]");
    const auto it = std::find(macroNames.begin(), macroNames.end(), words[1]);
    if (it == macroNames.end())
        return Wrong("there is no macro '" + words[1] +
                     "' in the mouse's macro library: see "
                     "korvanctl macro list");
    // A macro is referred to by its position in the library's name list, so the code depends on
    // that list's order.
    const auto index = static_cast<std::uint8_t>(it - macroNames.begin());
    // Without times, a plain macro code with value2 0, which DescribeAssignment shows as the bare
    // name.
    if (words.size() == 2) return {KeyAssignmentCode{kc::kTypeMacro, index, 0}, {}};
    const std::optional<int> times = WholeNumber(words[2]);
    if (!times || *times < 1 || *times > 255)
        return Wrong("a macro repeats 1 to 255 times, not '" + words[2] + "'");
    // With times, the repeat type carries the count in value2, so "macro m 3" gives value2 3.
    return {KeyAssignmentCode{kc::kTypeMacroRepeat, index, static_cast<std::uint8_t>(*times)}, {}};
}

// Takes exactly one word after the category, looked up through CodeOfWord. Any other count, or an
// unknown word, gets the table's full word list.
template <std::size_t N>
CodeOrError ParseRow(const std::vector<std::string>& words, std::span<const kc::NamedCode> table,
                     const RowWord (&names)[N]) {
    if (words.size() == 2)
        if (const std::optional<KeyAssignmentCode> code = CodeOfWord(table, names, words[1]))
            return {*code, {}};
    return Wrong("'" + words[0] + "' takes one of: " + WordList(names));
}

}  // namespace

// The span views a static array, so it stays valid for the program's life.
std::span<const std::string_view> ButtonWords() {
    return kButtonWords;
}

// Exact, case-sensitive match; the result is the word's index in kButtonWords.
std::optional<int> ButtonOfWord(std::string_view word) {
    const auto it = std::find(kButtonWords.begin(), kButtonWords.end(), word);
    if (it == kButtonWords.end()) return std::nullopt;
    return static_cast<int>(it - kButtonWords.begin());
}

// Comma-separated, for error messages.
std::string ButtonWordList() {
    std::string out;
    for (const std::string_view word : kButtonWords) {
        if (!out.empty()) out += ", ";
        out += word;
    }
    return out;
}

// Six lowercase hex digits: type, then value1, then value2.
std::string CodeHex(KeyAssignmentCode code) {
    return HexByte(code.type) + HexByte(code.value1) + HexByte(code.value2);
}

// Gives back words that ParseAssignment accepts for most codes. A code with no known word falls
// through to "other" with its hex.
ButtonAssignment DescribeAssignment(KeyAssignmentCode code,
                                    const std::vector<std::string>& macroNames) {
    switch (code.type) {
        case kc::kTypeMouse:
            // Mouse, dpi, media and system codes get a word only when both a panel row and a word
            // for it exist; otherwise they break to "other".
            if (std::string w = WordOfCode(kc::MouseButtons(), kMouseWords, code); !w.empty())
                return {"mouse", {w}};
            break;
        case kc::kTypeSwing:
            return {"swing", WheelValues(kc::DecodeSwing(code), "left", "right")};
        case kc::kTypeWheel:
            return {"wheel", WheelValues(kc::DecodeWheel(code), "up", "down")};
        case kc::kTypeDpi:
            if (std::string w = WordOfCode(kc::DpiFunctions(), kDpiWords, code); !w.empty())
                return {"dpi", {w}};
            break;
        case kc::kTypeFire:
            // Interval, then shots, the same order fire parses them in.
            return {"fire", {std::to_string(code.value1), std::to_string(code.value2)}};
        case kc::kTypeDpiShift:
            return {"dpi-shift", {}};
        case kc::kTypeKey:
            // A key code counts as a combo only when a Combinations row matches and its modifier
            // byte equals the first Combinations row's; otherwise it is shown as a key.
            if (std::string w = WordOfCode(kc::Combinations(), kComboWords, code);
                !w.empty() && code.value1 == kc::Combinations()[0].code.value1)
                return {"combo", {w}};
            // A key code with both values zero reads as none.
            if (code.value1 == 0 && code.value2 == 0) return {"none", {}};
            return {"key", {KeyText(code)}};
        case kc::kTypeMedia:
            if (std::string w = WordOfCode(kc::MediaFunctions(), kMediaWords, code); !w.empty())
                return {"media", {w}};
            break;
        case kc::kTypeSystem:
            if (std::string w = WordOfCode(kc::SystemFunctions(), kSystemWords, code); !w.empty())
                return {"system", {w}};
            break;
        case kc::kTypeMacro:
        case kc::kTypeMacroRepeat: {
            // A macro index beyond the name list shows as "#" followed by the number, e.g. #7.
            const std::string name = code.value1 < macroNames.size()
                                         ? macroNames[code.value1]
                                         : "#" + std::to_string(code.value1);
            if (code.type == kc::kTypeMacroRepeat)
                return {"macro", {name, std::to_string(code.value2)}};
            // A plain macro with a nonzero value2 shows as mode-N, a form ParseAssignment does not
            // produce.
            if (code.value2 == 0) return {"macro", {name}};
            return {"macro", {name, "mode-" + std::to_string(code.value2)}};
        }
        case kc::kTypeGunKey:
            return {"gun", {std::to_string(code.value1)}};
        case kc::kTypeSpecial:
            if (code.value1 == kGameMode) return {"game-mode", {}};
            break;
        default:
            break;
    }
    // Also reached by types with no case of their own.
    return {"other", {CodeHex(code)}};
}

// Matches the first word exactly against each category, and the category's parser checks the
// remaining words. record is read only by default.
CodeOrError ParseAssignment(const std::vector<std::string>& words, const storage::KeyRecord& record,
                            const std::vector<std::string>& macroNames) {
    constexpr std::string_view kCategories =
        "default, mouse, swing, wheel, dpi, fire, key, media, system, macro, gun, combo";
    if (words.empty()) return Wrong("name a category: " + std::string(kCategories));
    const std::string& category = words[0];
    if (category == "default") {
        if (words.size() != 1) return Wrong("'default' takes no value");
        // Copies the record's defaultEntry code, whatever the button's current code is.
        return {record.defaultEntry.code, {}};
    }
    if (category == "mouse") return ParseRow(words, kc::MouseButtons(), kMouseWords);
    if (category == "swing") return ParseWheel(words, "left", "right", true);
    if (category == "wheel") return ParseWheel(words, "up", "down", false);
    if (category == "dpi") return ParseRow(words, kc::DpiFunctions(), kDpiWords);
    if (category == "fire") {
        // Left-out numbers keep these defaults, so "fire 30" gives interval 30 and 2 shots.
        int values[] = {kFireInterval, kFireShots};
        // Allows one to three words: the category, then an optional interval and shots.
        if (words.size() > 3) return Wrong("'fire' takes: fire [<interval 0-255> [<shots 0-255>]]");
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::optional<int> v = WholeNumber(words[i]);
            if (!v || *v < 0 || *v > 255)
                return Wrong("'" + words[i] +
                             "' is out of range: fire takes [<interval 0-255> "
                             "[<shots 0-255>]]");
            values[i - 1] = *v;
        }
        return {KeyAssignmentCode{kc::kTypeFire, static_cast<std::uint8_t>(values[0]),
                                  static_cast<std::uint8_t>(values[1])},
                {}};
    }
    if (category == "key") return ParseKey(words);
    if (category == "media") return ParseRow(words, kc::MediaFunctions(), kMediaWords);
    if (category == "system") return ParseRow(words, kc::SystemFunctions(), kSystemWords);
    if (category == "macro") return ParseMacro(words, macroNames);
    if (category == "gun") {
        // Anything other than exactly one number after gun is refused.
        const std::optional<int> gun = words.size() == 2 ? WholeNumber(words[1]) : std::nullopt;
        if (!gun || *gun < 0 || *gun >= kGunKeys)
            return Wrong("'gun' takes a recoil table 0 to " + std::to_string(kGunKeys - 1));
        return {KeyAssignmentCode{kc::kTypeGunKey, static_cast<std::uint8_t>(*gun), 0}, {}};
    }
    if (category == "combo") return ParseRow(words, kc::Combinations(), kComboWords);
    // Any unknown category, including a wrongly cased one, lists the categories.
    return Wrong("there is no category '" + category + "': name one of " +
                 std::string(kCategories));
}

}  // namespace korvan::app::control
