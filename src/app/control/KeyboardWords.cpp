/*
 * Translates command-line words into key assignments and translates codes back into words.
 * ParseAssignment picks a category from kCategories by its first word and fills an Assignment with
 * the panel's row and the keyboard code. Describe goes the other way, from a stored code to a
 * category word and value words. Key names are the key text table's texts with blanks removed.
 * They are compared without regard to case, and kKeyAliases adds further words for them. The row
 * word tables tie each command word to a text key in the panel's code tables, so a word resolves
 * to that table's row index, which the page's lists use.
 */
#include "app/control/KeyboardWords.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "app/control/Numbers.h"
#include "devices/keyboard/KeyTables.h"
#include "panels/KeyCodes.h"

namespace korvan::app::control::kbwords {
namespace {

namespace kc = panels::keycodes;
namespace kb = devices::keyboard;

constexpr std::string_view kKeyTextPrefix = "keyboard_key_";
constexpr std::string_view kDisabled = "disabled";
// The virtual keyboard's row of "nothing" (20 00 00), which the page names "Disabled".
constexpr int kNothingRow = 104;

// In the order of the panel's category numbers: a category's row is its number.
constexpr CategoryWord kCategories[] = {
    {"default", kc::kRestoreDefault, ""},
    {"mouse", kc::kMouseButton, "left|middle|right|forward|back"},
    {"hwheel", kc::kSwing, "left|right <count 1-127> [<delay 0-15> [<speed 0-15>]]"},
    {"wheel", kc::kWheel, "up|down <count 1-127> [<delay 0-15> [<speed 0-15>]]"},
    {"dpi", kc::kDpi, "(the mouse's)"},
    {"fire", kc::kRapidFire, "<interval 0-255> <shots 0-255>"},
    {"key", kc::kKeyboardKey, "<key name>|disabled"},
    {"media", kc::kMedia, "<media word>"},
    {"system", kc::kSystem, "power|sleep|wake-up"},
    {"macro", kc::kMacro, "<macro name> [mode <1-4> | repeat <1-255>]"},
    {"gun", kc::kGunKey, "(the mouse's)"},
    {"combination", kc::kCombination, "<combination word>"},
};
// A category's row must equal its number, so the table must hold exactly kCombination + 1 entries.
// Describe indexes kCategories by category number.
static_assert(std::size(kCategories) == kc::kCombination + 1);

// A row's words: its text key in the panel's table and the command line's words for it.
struct RowWords {
    // Must match a text key in the panel's code table for the category exactly. A word whose text
    // key is missing there never resolves.
    std::string_view textKey;
    std::string_view word;
    // An optional second word accepted for the same row. It is never listed by ValueWords.
    std::string_view alias = {};
};

constexpr RowWords kMouseWords[] = {
    {"mouse_key_left", "left"},       {"mouse_key_middle", "middle"}, {"mouse_key_right", "right"},
    {"mouse_key_forward", "forward"}, {"mouse_key_back", "back"},
};
constexpr RowWords kMediaWords[] = {
    {"media_text", "media-player"},
    {"media_play", "play-pause"},
    {"media_stop", "stop"},
    {"media_prev", "previous"},
    {"media_next", "next"},
    {"media_vol_sub", "volume-down"},
    {"media_vol_add", "volume-up"},
    {"media_mute", "mute"},
    {"web_text", "browser-home"},
    {"web_refresh", "browser-refresh"},
    {"wed_stop", "browser-stop"},
    {"wed_back", "browser-back"},
    {"wed_forward", "browser-forward"},
    {"wed_favorite", "browser-favourites", "browser-favorites"},
    {"web_search", "browser-search"},
    {"media_mypc", "computer"},
    {"media_calc", "calculator"},
    {"media_mail", "mail"},
};
constexpr RowWords kSystemWords[] = {
    {"system_power", "power"},
    {"system_sleep", "sleep"},
    {"system_wake_up", "wake-up"},
};
// The aliases give the shortcut spelling, so "ctrl+c" works like "copy".
constexpr RowWords kCombinationWords[] = {
    {"custem_open", "open", "ctrl+o"},
    {"custem_new", "new", "ctrl+n"},
    {"custem_undo", "undo", "ctrl+z"},
    {"custem_save", "save", "ctrl+s"},
    {"custem_copy", "copy", "ctrl+c"},
    {"custem_cut", "cut", "ctrl+x"},
    {"custem_paste", "paste", "ctrl+v"},
    {"custem_find", "find", "ctrl+f"},
    {"custem_select_all", "select-all", "ctrl+a"},
    {"custem_narrow", "zoom-out", "ctrl+-"},
    {"custem_magnify", "zoom-in", "ctrl+="},
};

// Aliases of key names: the name (blanks removed) and further words for it.
struct KeyAlias {
    // Compared exactly, with case, against KeyNameOf's result.
    std::string_view name;
    // Aliases are compared with the folded word, so they must be written in lowercase without
    // blanks.
    std::string_view aliases;  // blank-separated
};
constexpr KeyAlias kKeyAliases[] = {
    {"Esc", "escape"},           {"Caplk", "capslock caps"},
    {"xiegang", "backslash \\"}, {"<", "comma ,"},
    {".", "period dot"},         {"/", "slash"},
    {"`", "grave backtick"},     {"-", "minus"},
    {"=", "equal equals"},       {"[", "lbracket"},
    {"]", "rbracket"},           {";", "semicolon"},
    {"'", "quote apostrophe"},   {"PrintScr", "printscreen prtsc"},
    {"Delete", "del"},           {"Insert", "ins"},
    {"PageUp", "pgup"},          {"PageDown", "pgdn"},
    {"BackSpace", "bksp"},       {"App", "menu application"},
    {"GM", "gamemode"},          {"LaunchApp2", "calculator calc"},
    {"VolumeMute", "mute"},      {"Space", "spacebar"},
    {"Decimal", "num."},
};

std::string Folded(std::string_view word) {
    // Drops blanks and lowercases. For example, "Page Up" gives "pageup".
    std::string out;
    for (const char c : word)
        if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The command line's name of a key name table text key: its name without blanks.
std::string NameOfText(std::string_view textKey) {
    // Strips the prefix and the blanks but keeps case. For example, "keyboard_key_Page Up" gives
    // "PageUp".
    if (textKey.starts_with(kKeyTextPrefix)) textKey.remove_prefix(kKeyTextPrefix.size());
    std::string out;
    for (const char c : textKey)
        if (c != ' ') out += c;
    return out;
}

std::string NameOfCode(KeyAssignmentCode code) {
    const std::optional<std::string_view> text = kb::KeyTextOf(code);
    // Gives an empty name when the code has no key text. Callers skip empty names.
    return text ? NameOfText(*text) : std::string();
}

std::vector<std::string> Split(std::string_view words) {
    // Repeated, leading or trailing blanks give no empty words. For example, " a  b " gives {"a",
    // "b"}.
    std::vector<std::string> out;
    while (!words.empty()) {
        const std::size_t end = words.find(' ');
        if (end != 0) out.emplace_back(words.substr(0, end));
        if (end == std::string_view::npos) break;
        words.remove_prefix(end + 1);
    }
    return out;
}

// Whether `word` names `name` itself or one of its aliases.
bool NamesKey(std::string_view word, const std::string& name) {
    // Both sides of the name comparison are folded, so "CAPS LK" matches Caplk. The aliases are
    // compared with the folded word only.
    const std::string folded = Folded(word);
    if (folded == Folded(name)) return true;
    for (const KeyAlias& alias : kKeyAliases)
        if (alias.name == name)
            for (const std::string& a : Split(alias.aliases))
                if (folded == a) return true;
    return false;
}

std::span<const RowWords> WordsOf(int category) {
    // Categories without a word table give an empty span. For those, TableRow fails and ValueWords
    // returns nothing.
    switch (category) {
        case kc::kMouseButton:
            return kMouseWords;
        case kc::kMedia:
            return kMediaWords;
        case kc::kSystem:
            return kSystemWords;
        case kc::kCombination:
            return kCombinationWords;
        default:
            return {};
    }
}

std::span<const kc::NamedCode> TableOf(int category) {
    switch (category) {
        case kc::kMouseButton:
            return kc::MouseButtons();
        case kc::kMedia:
            return kc::MediaFunctions();
        case kc::kSystem:
            return kc::SystemFunctions();
        case kc::kCombination:
            return kc::Combinations();
        default:
            return {};
    }
}

// The row of the panel's table whose text key the word names.
std::optional<int> TableRow(int category, std::string_view word) {
    // Works in two steps: find the row words by word or alias, then find that text key in the
    // panel's table. The table position is the row. If the text key is not in the table, the next
    // row words are tried.
    const std::string folded = Folded(word);
    const std::span<const kc::NamedCode> table = TableOf(category);
    for (const RowWords& row : WordsOf(category)) {
        if (folded != row.word && (row.alias.empty() || folded != row.alias)) continue;
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i].textKey == row.textKey) return static_cast<int>(i);
    }
    return std::nullopt;
}

std::string TableWord(int category, int row) {
    // The reverse of TableRow. An out-of-range row or a row without a word gives an empty string.
    const std::span<const kc::NamedCode> table = TableOf(category);
    if (row < 0 || row >= static_cast<int>(table.size())) return {};
    for (const RowWords& words : WordsOf(category))
        if (words.textKey == table[static_cast<std::size_t>(row)].textKey)
            return std::string(words.word);
    return {};
}

std::optional<int> VirtualRow(std::string_view word) {
    // "disabled" is tested first and gives the nothing row. Otherwise the first virtual keyboard
    // row whose key name or alias matches wins, and rows without a name are skipped.
    if (Folded(word) == kDisabled) return kNothingRow;
    const auto rows = kc::VirtualKeyboard();
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const std::string name = NameOfCode(rows[n]);
        if (!name.empty() && NamesKey(word, name)) return static_cast<int>(n);
    }
    return std::nullopt;
}

std::string Joined(std::span<const std::string> words) {
    std::string out;
    for (const std::string& word : words) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

using Result = std::variant<Assignment, std::string>;

Result Refusal(std::string text) {
    // Builds the refusal alternative of the result by index.
    return Result(std::in_place_index<1>, std::move(text));
}

// The values are a direction, a count, and an optional delay and speed, which default to 0. The
// first direction word is 0 and the second is 1. For example, "wheel down 3" gives direction 1,
// count 3, delay 0, speed 0, which is then encoded as a wheel code.
Result ParseWheel(Assignment a, std::span<const std::string> values, std::string_view word) {
    const bool swing = a.category == kc::kSwing;
    const std::string_view first = swing ? "left" : "up";
    const std::string_view second = swing ? "right" : "down";
    const std::string usage = "'" + std::string(word) + "' takes " + std::string(first) + "|" +
                              std::string(second) +
                              " <count 1-127> [<delay 0-15> [<speed 0-15>]], e.g. " +
                              std::string(word) + " " + std::string(second) + " 3";
    if (values.size() < 2 || values.size() > 4) return Refusal(usage);
    const std::string direction = Folded(values[0]);
    if (direction != first && direction != second)
        return Refusal("unknown direction '" + values[0] + "': " + usage);
    a.direction = direction == second ? 1 : 0;
    const std::optional<int> count = WholeNumber(values[1], 1, 127);
    // A missing delay or speed is an optional that holds 0, so it passes the range check below.
    const std::optional<int> delay = values.size() > 2 ? WholeNumber(values[2], 0, 15) : 0;
    const std::optional<int> speed = values.size() > 3 ? WholeNumber(values[3], 0, 15) : 0;
    if (!count || !delay || !speed) return Refusal("value out of range: " + usage);
    a.count = *count;
    a.delay = *delay;
    a.speed = *speed;
    const kc::WheelSetting s{a.direction, a.count, a.delay, a.speed};
    a.code = swing ? kc::EncodeSwing(s) : kc::EncodeWheel(s);
    return a;
}

}  // namespace

std::optional<int> KeyIndexOf(std::string_view word) {
    // Returns the lowest key index whose name or alias matches the word. Indices without a name
    // are skipped.
    for (int key = 0; key < kb::kNamedKeyCount; ++key) {
        const std::string name = KeyNameOf(key);
        if (!name.empty() && NamesKey(word, name)) return key;
    }
    return std::nullopt;
}

std::string KeyNameOf(int keyIndex) {
    const std::optional<std::string_view> text = kb::KeyTextOfIndex(keyIndex);
    return text ? NameOfText(*text) : std::string();
}

std::vector<std::string> KeyAliasesOf(int keyIndex) {
    // Gives the aliases of the key's exact name, or an empty list.
    const std::string name = KeyNameOf(keyIndex);
    for (const KeyAlias& alias : kKeyAliases)
        if (alias.name == name) return Split(alias.aliases);
    return {};
}

std::span<const CategoryWord> Categories() {
    return kCategories;
}

std::vector<std::string> ValueWords(int category) {
    // For the key category, these are the names of the virtual keyboard's rows in table order,
    // without duplicates, with "disabled" last. Other categories give their table words in order.
    std::vector<std::string> out;
    if (category == kc::kKeyboardKey) {
        for (const KeyAssignmentCode& code : kc::VirtualKeyboard())
            if (const std::string name = NameOfCode(code);
                !name.empty() && std::find(out.begin(), out.end(), name) == out.end())
                out.push_back(name);
        out.emplace_back(kDisabled);
        return out;
    }
    for (const RowWords& row : WordsOf(category)) out.emplace_back(row.word);
    return out;
}

// The macro's row is its index in the library's name list. A repeat count takes precedence over a
// run mode. The code holds the type, then the row, then the run mode or repeat count.
Result MacroAssignment(std::string_view name, std::span<const std::string> macroNames,
                       std::optional<int> runMode, std::optional<int> repeat) {
    Assignment a;
    a.category = kc::kMacro;
    const auto lower = [](std::string_view text) {
        std::string out;
        for (const char c : text)
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    // Names compare without regard to case, blanks kept.
    for (std::size_t i = 0; i < macroNames.size() && a.row < 0; ++i)
        if (lower(macroNames[i]) == lower(name)) a.row = static_cast<int>(i);
    if (a.row < 0)
        return Refusal("no macro is named '" + std::string(name) +
                       "': see korvanctl macro list for the library's macros");
    // A macro number is one byte on the keyboard.
    if (a.row > 255) return Refusal("the macro '" + std::string(name) + "' is out of reach");
    if (repeat) {
        a.runMode = kRepeatRunMode;
        a.repeat = *repeat;
        a.code = {kc::kTypeMacroRepeat, static_cast<std::uint8_t>(a.row),
                  static_cast<std::uint8_t>(*repeat)};
    } else {
        a.runMode = runMode.value_or(0);
        a.code = {kc::kTypeMacro, static_cast<std::uint8_t>(a.row),
                  static_cast<std::uint8_t>(a.runMode)};
    }
    return a;
}

Result ParseAssignment(std::span<const std::string> words, std::span<const std::string> macroNames,
                       KeyAssignmentCode defaultCode) {
    // The first word is folded. "disabled" is a shortcut for "key disabled", and "combo" is
    // accepted for combination.
    if (words.empty()) return Refusal("name a category: see korvanctl key names");
    const std::string word = Folded(words[0]);
    std::span<const std::string> values = words.subspan(1);
    if (word == kDisabled) {
        if (!values.empty()) return Refusal("'disabled' takes no value");
        Assignment a;
        a.category = kc::kKeyboardKey;
        a.row = kNothingRow;
        a.code = kc::VirtualKeyboard()[kNothingRow];
        return a;
    }
    const auto category =
        std::find_if(std::begin(kCategories), std::end(kCategories), [&](const CategoryWord& c) {
            return c.word == word || (word == "combo" && c.category == kc::kCombination);
        });
    if (category == std::end(kCategories))
        return Refusal("unknown category '" + words[0] +
                       "': name one of default, mouse, hwheel, wheel, fire, key, media, system, "
                       "macro, combination or disabled (see korvanctl key names)");
    Assignment a;
    a.category = category->category;
    const std::string usage = "'" + std::string(category->word) + "' takes " +
                              std::string(category->arguments) + " (see korvanctl key names)";
    switch (a.category) {
        case kc::kRestoreDefault:
            if (!values.empty()) return Refusal("'default' takes no value");
            a.code = defaultCode;
            return a;
        case kc::kDpi:
        case kc::kGunKey:
            return Refusal("the keyboard has no '" + std::string(category->word) +
                           "' assignments (they are the mouse's): choose another category");
        case kc::kSwing:
        case kc::kWheel:
            return ParseWheel(a, values, category->word);
        case kc::kRapidFire: {
            if (values.size() != 2) return Refusal(usage);
            const std::optional<int> interval = WholeNumber(values[0], 0, 255);
            const std::optional<int> shots = WholeNumber(values[1], 0, 255);
            if (!interval || !shots) return Refusal("value out of range: " + usage);
            a.interval = *interval;
            a.shots = *shots;
            a.code = {kc::kTypeFire, static_cast<std::uint8_t>(*interval),
                      static_cast<std::uint8_t>(*shots)};
            return a;
        }
        case kc::kKeyboardKey: {
            if (values.size() != 1) return Refusal(usage);
            const std::optional<int> row = VirtualRow(values[0]);
            if (!row)
                return Refusal("unknown key '" + values[0] +
                               "' for 'key': name a key of korvanctl key names, or disabled");
            a.row = *row;
            a.code = kc::VirtualKeyboard()[static_cast<std::size_t>(*row)];
            return a;
        }
        case kc::kMacro: {
            if (values.empty()) return Refusal(usage);
            std::optional<int> runMode;
            std::optional<int> repeat;
            // On the command line, mode is 1 to 4, and it is stored as 0 to 3: "mode 2" gives run
            // mode 1. Describe adds the 1 back.
            if (values.size() == 3 && Folded(values[1]) == "mode") {
                runMode = WholeNumber(values[2], 1, 4);
                if (!runMode) return Refusal("value out of range: " + usage);
                *runMode -= 1;
            } else if (values.size() == 3 && Folded(values[1]) == "repeat") {
                repeat = WholeNumber(values[2], 1, 255);
                if (!repeat) return Refusal("value out of range: " + usage);
            } else if (values.size() != 1) {
                return Refusal(usage);
            }
            return MacroAssignment(values[0], macroNames, runMode, repeat);
        }
        // Mouse, media, system and combination resolve a single word through TableRow, and the
        // code is taken from the same table row.
        default: {
            if (values.size() != 1) return Refusal(usage);
            const std::optional<int> row = TableRow(a.category, values[0]);
            if (!row)
                return Refusal("unknown value '" + values[0] + "' for '" +
                               std::string(category->word) + "': name " +
                               Joined(ValueWords(a.category)));
            a.row = *row;
            a.code = TableOf(a.category)[static_cast<std::size_t>(*row)].code;
            return a;
        }
    }
}

// An empty code is shown as default, as the panel does on the Fn layer.
Described Describe(KeyAssignmentCode code, KeyAssignmentCode defaultCode,
                   std::span<const std::string> macroNames) {
    // As the panel shows it: the default (and, on the Fn layer, nothing) first.
    if (code == defaultCode || code == KeyAssignmentCode{}) return {"default", "", {}};
    const auto tableWord = [&](int category) -> Described {
        const std::optional<int> row = kc::RowOf(TableOf(category), code);
        // kCategories can be indexed by category number because of the static_assert above. A code
        // missing from the table gives an empty value.
        return {std::string(kCategories[category].word), row ? TableWord(category, *row) : "", {}};
    };
    switch (code.type) {
        case kc::kTypeMouse:
            return tableWord(kc::kMouseButton);
        case kc::kTypeMedia:
            return tableWord(kc::kMedia);
        case kc::kTypeSystem:
            return tableWord(kc::kSystem);
        case kc::kTypeDpi:
            return {"dpi", "", {}};
        case kc::kTypeSwing:
        case kc::kTypeWheel: {
            const bool swing = code.type == kc::kTypeSwing;
            const kc::WheelSetting s = swing ? kc::DecodeSwing(code) : kc::DecodeWheel(code);
            const std::string direction =
                swing ? (s.direction ? "right" : "left") : (s.direction ? "down" : "up");
            return {swing ? "hwheel" : "wheel",
                    direction + " " + std::to_string(s.count) + " " + std::to_string(s.delay) +
                        " " + std::to_string(s.speed),
                    {}};
        }
        case kc::kTypeFire:
            return {"fire", std::to_string(code.value1) + " " + std::to_string(code.value2), {}};
        case kc::kTypeKey:
            // Key-type codes are tested against the combinations first, so a combination is never
            // reported as a plain key.
            if (kc::RowOf(kc::Combinations(), code)) return tableWord(kc::kCombination);
            if (const std::optional<int> row = kc::VirtualKeyOf(code))
                return {"key",
                        *row == kNothingRow || code == kc::VirtualKeyboard()[kNothingRow]
                            ? std::string(kDisabled)
                            : NameOfCode(code),
                        {}};
            return {"key", "", {}};
        case kc::kTypeSpecial:
            if (code == kc::VirtualKeyboard()[96]) return {"key", NameOfCode(code), {}};
            return {"other", "", {}};
        case kc::kTypeMacroKey:
            return {"key", NameOfCode(code), {}};
        case kc::kTypeMacro:
        case kc::kTypeMacroRepeat: {
            // A macro number past the library's names gives an empty value and no macro name.
            if (code.value1 >= macroNames.size()) return {"macro", "", {}};
            const std::string name = macroNames[code.value1];
            const bool repeat = code.type == kc::kTypeMacroRepeat;
            // For example, macro 0 named Jump with run mode 0 gives "Jump mode 1", and a repeat
            // code with count 5 gives "Jump repeat 5".
            return {"macro",
                    name + (repeat ? " repeat " + std::to_string(code.value2)
                                   : " mode " + std::to_string(code.value2 + 1)),
                    name};
        }
        case kc::kTypeGunKey:
            return {"gun", std::to_string(code.value1), {}};
        default:
            return {"other", "", {}};
    }
}

}  // namespace korvan::app::control::kbwords
