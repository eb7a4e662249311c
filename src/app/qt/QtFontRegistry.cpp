#include "app/qt/QtFontRegistry.h"

#include <QByteArray>
#include <QFontDatabase>

namespace korvan::app {

int QtFontRegistry::AddFont(const std::vector<char>& content) {
    return QFontDatabase::addApplicationFontFromData(
        QByteArray(content.data(), static_cast<qsizetype>(content.size())));
}

void QtFontRegistry::RemoveFont(int handle) {
    QFontDatabase::removeApplicationFont(handle);
}

}  // namespace korvan::app
