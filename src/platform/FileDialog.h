#pragma once
// IFileDialog asks the user for a file to open or to save (profile, macro and shoot-data
// exchange files, the custom background picture). Windows reach the system's dialogs only
// through it, so tests can answer in the user's place.
#include <filesystem>
#include <optional>
#include <string_view>

namespace korvan::platform {

class IFileDialog {
  public:
    virtual ~IFileDialog() = default;
    // `filter` names the files offered, as "Profile Files(*.json)". Nullopt when cancelled.
    virtual std::optional<std::filesystem::path> ChooseOpen(std::string_view title,
                                                            std::string_view filter) = 0;
    // `suggested` is the name (or path) first proposed.
    virtual std::optional<std::filesystem::path> ChooseSave(
        std::string_view title, std::string_view filter,
        const std::filesystem::path& suggested) = 0;
};

}  // namespace korvan::platform
