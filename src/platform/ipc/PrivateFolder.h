#pragma once
// The folder of the instance locks and the bus endpoints must be this user's own: a folder that
// another user made first (the /tmp fallback is a name anyone can take) could hold a lock that
// fakes a running instance, a FIFO that hangs an open, or sockets that read what is sent.
// It is checked once at start-up, before any lock, endpoint or broadcast, and again by each
// lock and endpoint that is set up in it.
#include <filesystem>
#include <string>

namespace korvan::platform {

struct FolderCheck {
    bool usable = false;
    // Why the folder cannot be used, for a person: names the folder and what is wrong with it.
    std::string problem;
    explicit operator bool() const { return usable; }
};

// Creates the folder (mode 0700) when it is missing, then requires a folder, not a link, owned
// by this user, with mode 0700. A folder that fails is refused, never repaired: whatever another
// user put in it stays there.
FolderCheck PreparePrivateFolder(const std::filesystem::path& folder);

}  // namespace korvan::platform
