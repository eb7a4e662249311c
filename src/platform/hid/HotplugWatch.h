#pragma once
// Wakes a waiting thread when an entry of the watched folders appears, goes or changes its
// permissions (inotify), so device discovery notices a plug without listing on a short timer.
// A folder that does not exist yet is watched from the first wait after it appeared; until every
// folder is watched the watch is not complete and its owner keeps listing on its timer.
#include <chrono>
#include <vector>

#include "platform/Event.h"
#include "platform/UniqueFd.h"
#include "platform/hid/HidBackend.h"

namespace korvan::platform {

class HotplugWatch {
  public:
    enum class Woken { Stop, Change, Timeout };

    explicit HotplugWatch(std::vector<HotplugFolder> folders);

    // Every folder is watched: a change anywhere wakes a wait.
    bool Complete() const;
    // Waits until an entry of a watched folder changed (what is pending is consumed), `stop`
    // (a manual-reset event) is set, or the timeout passed.
    Woken Wait(Event& stop, std::chrono::milliseconds timeout);
    // Consumes what is pending; true when it held a change.
    bool Drain();

  private:
    struct Watched {
        HotplugFolder folder;
        int wd = -1;
    };
    void WatchMissing();

    UniqueFd fd_;
    std::vector<Watched> folders_;
};

}  // namespace korvan::platform
