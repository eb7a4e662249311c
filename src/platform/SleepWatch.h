#pragma once
// ISleepWatch tells when the computer is about to sleep and when it has woken up, so that the
// program can let go of the devices' lighting meanwhile. Implemented over the login manager on
// Linux; tests use a fake.
#include <functional>

namespace korvan::platform {

class ISleepWatch {
  public:
    // true: about to sleep; false: woken up. Called on the thread that runs the UI.
    using Listener = std::function<void(bool sleeping)>;
    virtual ~ISleepWatch() = default;
    // Replaces the listener (an empty one stops the calls).
    virtual void SetListener(Listener listener) = 0;
};

}  // namespace korvan::platform
