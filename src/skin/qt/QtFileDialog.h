#pragma once
// The file dialogs on Qt: a modal dialog over the active window (the desktop's own dialog where
// the platform offers one).
#include "platform/FileDialog.h"

namespace korvan::skin::qt {

class QtFileDialog final : public platform::IFileDialog {
  public:
    std::optional<std::filesystem::path> ChooseOpen(std::string_view title,
                                                    std::string_view filter) override;
    std::optional<std::filesystem::path> ChooseSave(
        std::string_view title, std::string_view filter,
        const std::filesystem::path& suggested) override;
};

}  // namespace korvan::skin::qt
