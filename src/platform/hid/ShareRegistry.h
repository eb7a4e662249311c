#pragma once
// Share modes of open HID handles within one process, as the operating system enforces them on
// other platforms: a new handle is refused when its access collides with an open handle's
// sharing or its sharing with an open handle's access.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/hid/HidBackend.h"

namespace korvan::platform {

class ShareRegistry {
  public:
    // Held by an open handle; releases its share when destroyed.
    class Lease {
      public:
        virtual ~Lease() = default;
    };

    ShareRegistry();
    // nullptr when the access or sharing collides with a handle already open on the path.
    std::unique_ptr<Lease> Acquire(const std::string& path, OpenAccess access);

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace korvan::platform
