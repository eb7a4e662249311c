#include "storage/Identifier.h"

#include <string>

#include "platform/DebugLog.h"

namespace korvan::storage {

bool IsSafeIdentifier(std::string_view id) {
    if (id.empty() || id.size() > kMaxIdentifierLength) return false;
    if (id.front() == '.' || id.find("..") != std::string_view::npos) return false;
    for (const char c : id) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

bool CheckIdentifier(std::string_view id, std::string_view use) {
    if (IsSafeIdentifier(id)) return true;
    std::string shown(id.substr(0, kMaxIdentifierLength));
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    }
    platform::DebugOutput("refused identifier for " + std::string(use) + ": \"" + shown + "\"");
    return false;
}

}  // namespace korvan::storage
