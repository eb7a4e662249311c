#include "storage/AtomicFile.h"

#include <array>
#include <fstream>
#include <system_error>

namespace korvan::storage {

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    std::array<char, 65536> buffer{};
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
        bytes.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool CopyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to) {
    const auto bytes = ReadFileBytes(from);
    return bytes && WriteFileAtomically(to, *bytes);
}

}  // namespace korvan::storage
