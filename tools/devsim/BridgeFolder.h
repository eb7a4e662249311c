#pragma once
// Where the bridge sockets live and how they are named.
#include <filesystem>
#include <string>

#include "devsim/DeviceTypes.h"

namespace korvan::devsim {

// $KORVAN_DEVSIM_DIR, else $XDG_RUNTIME_DIR/korvan-devsim, else /tmp/korvan-devsim-<uid>.
std::filesystem::path DefaultBridgeFolder();

// "hid#vid_320f&pid_5055&mi_01&col04"; collection 0 (a single-collection interface) has no
// "&col" part.
std::string SocketName(DeviceKind device, Route route, int collection);

inline constexpr const char* kControlSocketName = "control";

}  // namespace korvan::devsim
