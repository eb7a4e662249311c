#include "platform/hid/HotplugWatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace korvan::platform {
namespace {

// Entries appearing, going, renamed, or given other permissions (a node is made first and
// opened to its user a moment later).
constexpr std::uint32_t kEntryEvents =
    IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

}  // namespace

HotplugWatch::HotplugWatch(std::vector<HotplugFolder> folders)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (HotplugFolder& folder : folders) folders_.push_back({std::move(folder), -1});
    WatchMissing();
}

bool HotplugWatch::Complete() const {
    if (!fd_ || folders_.empty()) return false;
    for (const Watched& w : folders_)
        if (w.wd < 0) return false;
    return true;
}

void HotplugWatch::WatchMissing() {
    if (!fd_) return;
    for (Watched& w : folders_) {
        if (w.wd >= 0) continue;
        w.wd = ::inotify_add_watch(fd_.Get(), w.folder.folder.c_str(),
                                   kEntryEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    }
}

bool HotplugWatch::Drain() {
    if (!fd_) return false;
    bool changed = false;
    alignas(inotify_event) std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t n = ::read(fd_.Get(), buffer.data(), buffer.size());
        if (n <= 0) break;  // EAGAIN: nothing more pending
        for (ssize_t at = 0; at < n;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const std::string_view name(buffer.data() + at + sizeof event,
                                        ::strnlen(buffer.data() + at + sizeof event, event.len));
            at += static_cast<ssize_t>(sizeof event + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                changed = true;  // events were lost: anything may have changed
                continue;
            }
            for (Watched& w : folders_) {
                if (w.wd != event.wd) continue;
                if (event.mask & kFolderGone) {
                    // The folder went: its entries with it; it is watched again once it is back.
                    if (event.mask & IN_IGNORED) w.wd = -1;
                    changed = true;
                } else if (name.starts_with(w.folder.prefix)) {
                    changed = true;
                }
            }
        }
    }
    return changed;
}

HotplugWatch::Woken HotplugWatch::Wait(Event& stop, std::chrono::milliseconds timeout) {
    WatchMissing();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        std::array<pollfd, 2> fds{pollfd{stop.Descriptor(), POLLIN, 0},
                                  pollfd{fd_.Get(), POLLIN, 0}};
        const int ready = ::poll(fds.data(), fd_ ? 2 : 1,
                                 static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (stop.IsSet()) return Woken::Stop;
        if (ready > 0 && (fds[1].revents & POLLIN) && Drain()) return Woken::Change;
        // Other entries of the folder changed, or a signal: wait on until the deadline.
        if (ready < 0 && errno != EINTR) return Woken::Timeout;
        if (std::chrono::steady_clock::now() >= deadline) return Woken::Timeout;
    }
}

}  // namespace korvan::platform
