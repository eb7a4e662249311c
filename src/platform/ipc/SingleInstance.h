#pragma once
// One running instance per user: an advisory lock on a file in the bus folder, the stand-in for
// a named mutex. The lock dies with the process, so a crash never blocks the next start.
#include <filesystem>
#include <memory>
#include <string>

namespace korvan::platform {

class SingleInstanceLock {
  public:
    struct Attempt {
        std::unique_ptr<SingleInstanceLock> lock;  // set when this process holds the lock
        bool heldElsewhere = false;                // another process holds it
    };
    // Takes the lock "<folder>/<name>.lock". Neither a lock nor heldElsewhere means the lock
    // file could not be used at all (a folder that is not this user's private folder, or
    // anything but a regular file of this user in the lock's place): that is no proof of
    // another instance.
    static Attempt Acquire(const std::filesystem::path& folder, const std::string& name);
    // The lock, or nullptr for either failure.
    static std::unique_ptr<SingleInstanceLock> TryAcquire(const std::filesystem::path& folder,
                                                          const std::string& name) {
        return Acquire(folder, name).lock;
    }
    // Whether some process holds the lock "<folder>/<name>.lock" now (the named mutex's "does it
    // exist"); a lock file that is not a regular file of this user counts as not held. Looking
    // takes a shared lock for an instant; an Acquire racing with it may fail and should try
    // again shortly. Never waits.
    static bool IsHeld(const std::filesystem::path& folder, const std::string& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  private:
    explicit SingleInstanceLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace korvan::platform
