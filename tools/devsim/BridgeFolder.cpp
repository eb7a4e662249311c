/*
 * Picks the folder for the bridge sockets from the environment, and builds each collection
 * socket's name from the identity IdentityOf gives for a device on a route.
 */
#include "devsim/BridgeFolder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace korvan::devsim {

std::filesystem::path DefaultBridgeFolder() {
    if (const char* dir = std::getenv("KORVAN_DEVSIM_DIR"); dir && *dir) return dir;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::filesystem::path(runtime) / "korvan-devsim";
    return "/tmp/korvan-devsim-" + std::to_string(::getuid());
}

std::string SocketName(DeviceKind device, Route route, int collection) {
    const auto identity = IdentityOf(device, route);
    // When IdentityOf finds no identity for this device and route, the name is empty.
    if (!identity) return {};
    char name[64];
    std::snprintf(name, sizeof name, "hid#vid_%04x&pid_%04x&mi_%02x", identity->vendorId,
                  identity->productId, identity->interfaceNumber);
    std::string out = name;
    // Collection 4 appends "&col04" and 17 appends "&col11"; 0 or below appends nothing.
    if (collection > 0) {
        std::snprintf(name, sizeof name, "&col%02x", collection);
        out += name;
    }
    return out;
}

}  // namespace korvan::devsim
