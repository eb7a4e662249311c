#pragma once
// korvanctl's words for the mouse's buttons and for the assignments the key assignment panel
// offers them: the categories of its function list and the values of each, turned into the
// panel's 3-byte codes and back. The codes come from the panel's own tables.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/ProfileRecords.h"

namespace korvan::app::control {

// The logical buttons in their order: left, right, middle, forward, back, dpi-up, dpi-down,
// dpi-cycle, game-mode, dpi-shift, fire.
std::span<const std::string_view> ButtonWords();
std::optional<int> ButtonOfWord(std::string_view word);
std::string ButtonWordList();

// An assignment in words: its category and the values after it, as `button set` takes them.
struct ButtonAssignment {
    std::string category;
    std::vector<std::string> values;
};
ButtonAssignment DescribeAssignment(storage::KeyAssignmentCode code,
                                    const std::vector<std::string>& macroNames);
std::string CodeHex(storage::KeyAssignmentCode code);

struct CodeOrError {
    std::optional<storage::KeyAssignmentCode> code;
    std::string error;  // what is wrong and what to give instead
};
// `words`: the category and its values. `record` gives the default.
CodeOrError ParseAssignment(const std::vector<std::string>& words, const storage::KeyRecord& record,
                            const std::vector<std::string>& macroNames);

}  // namespace korvan::app::control
