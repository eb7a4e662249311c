#pragma once
// The USB ids of an ALSA card, from sysfs: for servers that name a card but do not copy the
// device's ids into the endpoint's properties.
#include <filesystem>
#include <optional>
#include <string>

namespace korvan::audiochip {

struct UsbIds {
    std::string vendorId;  // four hex digits, as sysfs gives them
    std::string productId;
};

std::optional<UsbIds> UsbIdsOfCard(int card,
                                   const std::filesystem::path& soundClass = "/sys/class/sound");

}  // namespace korvan::audiochip
