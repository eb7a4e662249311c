#include "skin/qt/QtFileDialog.h"

#include <QApplication>
#include <QFileDialog>

namespace korvan::skin::qt {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<std::filesystem::path> Run(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

}  // namespace

std::optional<std::filesystem::path> QtFileDialog::ChooseOpen(std::string_view title,
                                                              std::string_view filter) {
    QFileDialog dialog(QApplication::activeWindow(), ToQString(title), QString(),
                       ToQString(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return Run(dialog);
}

std::optional<std::filesystem::path> QtFileDialog::ChooseSave(
    std::string_view title, std::string_view filter, const std::filesystem::path& suggested) {
    QFileDialog dialog(QApplication::activeWindow(), ToQString(title),
                       QString::fromStdString(suggested.string()), ToQString(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    return Run(dialog);
}

}  // namespace korvan::skin::qt
