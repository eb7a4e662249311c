#pragma once
// The command line's words for the keyboard's keys and the key assignment panel's choices: key
// names from the key name table, a word per category, value words per table row, and back from
// a stored code to the same words.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "storage/ProfileRecords.h"

namespace korvan::app::control::kbwords {

using storage::KeyAssignmentCode;

// A key of the keyboard by its name (case and blanks ignored) or an alias: its key index.
std::optional<int> KeyIndexOf(std::string_view word);
// The name korvanctl shows for a key index (empty for an index without a name).
std::string KeyNameOf(int keyIndex);
std::vector<std::string> KeyAliasesOf(int keyIndex);

struct CategoryWord {
    std::string_view word;
    int category;                // the panel's category number
    std::string_view arguments;  // the value words it takes, for the help and `key names`
};
std::span<const CategoryWord> Categories();
// Words of a table category (mouse, key, media, system, combination); empty for the others.
std::vector<std::string> ValueWords(int category);

// A choice of the panel, as its controls take it.
struct Assignment {
    int category = 0;
    int row = -1;  // combo row, virtual key row or macro index
    int direction = 0;
    int count = 0;
    int delay = 0;
    int speed = 0;
    int interval = 0;
    int shots = 0;
    int runMode = 0;  // 0-3, or 4 with `repeat`
    int repeat = 0;
    KeyAssignmentCode code;  // what the panel makes of it (restore default: the default code)
};

inline constexpr int kRepeatRunMode = 4;

// `<category> [<value>...]`. A refusal is returned as its text.
std::variant<Assignment, std::string> ParseAssignment(std::span<const std::string> words,
                                                      std::span<const std::string> macroNames,
                                                      KeyAssignmentCode defaultCode);
// A macro by its name in the library (case ignored), with run mode or repeat count.
std::variant<Assignment, std::string> MacroAssignment(std::string_view name,
                                                      std::span<const std::string> macroNames,
                                                      std::optional<int> runMode,
                                                      std::optional<int> repeat);

// A stored code in the same words.
struct Described {
    std::string category;
    std::string value;
    std::optional<std::string> macro;  // the macro's name for a macro
};
Described Describe(KeyAssignmentCode code, KeyAssignmentCode defaultCode,
                   std::span<const std::string> macroNames);

}  // namespace korvan::app::control::kbwords
