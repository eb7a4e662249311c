#pragma once
// One running instance per user: an advisory lock on a file in the bus folder, the stand-in for
// a named mutex. The lock dies with the process, so a crash never blocks the next start.
#include <filesystem>
#include <memory>
#include <string>

namespace korvan::platform {

class SingleInstanceLock {
  public:
    // Takes the lock "<folder>/<name>.lock"; nullptr when another process holds it.
    static std::unique_ptr<SingleInstanceLock> TryAcquire(const std::filesystem::path& folder,
                                                          const std::string& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  private:
    explicit SingleInstanceLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace korvan::platform
