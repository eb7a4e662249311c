/*
 * Each open lease is kept as one multimap entry under its path, and a new lease is admitted only
 * when it and every entry already held allow each other's access. A lease erases its own entry
 * when destroyed. Leases hold the state through a shared pointer, so they can outlive the registry
 * that issued them.
 */
#include "platform/hid/ShareRegistry.h"

namespace korvan::platform {

struct ShareRegistry::State {
    struct Entry {
        bool read, write, shareRead, shareWrite;
    };
    std::mutex mutex;
    std::multimap<std::string, Entry> open;
    using Iterator = std::multimap<std::string, Entry>::iterator;
};

namespace {

class LeaseImpl final : public ShareRegistry::Lease {
  public:
    LeaseImpl(std::shared_ptr<ShareRegistry::State> state, ShareRegistry::State::Iterator it)
        : state_(std::move(state)), it_(it) {}
    ~LeaseImpl() override {
        std::lock_guard lock(state_->mutex);
        state_->open.erase(it_);
    }

  private:
    std::shared_ptr<ShareRegistry::State> state_;
    ShareRegistry::State::Iterator it_;
};

}  // namespace

ShareRegistry::ShareRegistry() : state_(std::make_shared<State>()) {}

std::unique_ptr<ShareRegistry::Lease> ShareRegistry::Acquire(const std::string& path,
                                                             OpenAccess access) {
    // The new entry always shares reading. It shares writing unless the access asks to be
    // exclusive.
    const State::Entry wanted{access.read, access.write, true, !access.exclusive};
    std::lock_guard lock(state_->mutex);
    const auto [first, last] = state_->open.equal_range(path);
    for (auto it = first; it != last; ++it) {
        const State::Entry& held = it->second;
        // The check runs both ways. A second writer is refused while an exclusive writer holds the
        // path. An exclusive opener is refused while any writer holds it.
        if ((wanted.read && !held.shareRead) || (wanted.write && !held.shareWrite) ||
            (held.read && !wanted.shareRead) || (held.write && !wanted.shareWrite))
            return nullptr;
    }
    // Multimap iterators stay valid while other entries are inserted or erased, so the lease can
    // later erase exactly its own entry.
    return std::make_unique<LeaseImpl>(state_, state_->open.emplace(path, wanted));
}

}  // namespace korvan::platform
