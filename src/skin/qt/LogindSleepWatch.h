#pragma once
// LogindSleepWatch hears the login manager's PrepareForSleep signal on the system bus (true
// before a suspend, false after the resume). Without a system bus or a login manager it stays
// silent.
#include <QObject>

#include "platform/SleepWatch.h"

namespace korvan::skin::qt {

class LogindSleepWatch final : public QObject, public platform::ISleepWatch {
    Q_OBJECT

  public:
    LogindSleepWatch();
    void SetListener(Listener listener) override { listener_ = std::move(listener); }
    // Whether the signal could be subscribed to.
    bool IsConnected() const { return connected_; }

  private slots:
    void PrepareForSleep(bool sleeping);

  private:
    Listener listener_;
    bool connected_ = false;
};

}  // namespace korvan::skin::qt
