#pragma once
// Checks for identifiers read from files that become file names (profile identifiers, macro and
// light-effect Guids). A file's content must never steer a read, write or delete outside the
// device folder, so anything that is not a plain single name is refused.
#include <cstddef>
#include <string_view>

namespace korvan::storage {

inline constexpr std::size_t kMaxIdentifierLength = 128;

// True for a non-empty name of sane length without path separators, "..", control characters
// or a leading dot.
bool IsSafeIdentifier(std::string_view id);

// IsSafeIdentifier, writing a debugger line that names the refused identifier and its use.
bool CheckIdentifier(std::string_view id, std::string_view use);

}  // namespace korvan::storage
