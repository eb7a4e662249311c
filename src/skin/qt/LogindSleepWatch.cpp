#include "skin/qt/LogindSleepWatch.h"

#include <QDBusConnection>

#include "platform/DebugLog.h"

namespace korvan::skin::qt {

LogindSleepWatch::LogindSleepWatch() {
    QDBusConnection bus = QDBusConnection::systemBus();
    connected_ =
        bus.isConnected() && bus.connect("org.freedesktop.login1", "/org/freedesktop/login1",
                                         "org.freedesktop.login1.Manager", "PrepareForSleep", this,
                                         SLOT(PrepareForSleep(bool)));
    if (!connected_) platform::DebugOutput("skin renderer: no login manager to report sleep");
}

void LogindSleepWatch::PrepareForSleep(bool sleeping) {
    if (listener_) listener_(sleeping);
}

}  // namespace korvan::skin::qt
