#include "audiochip/CardUsbIds.h"

#include <fstream>

namespace korvan::audiochip {
namespace {

std::string FirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

std::optional<UsbIds> UsbIdsOfCard(int card, const std::filesystem::path& soundClass) {
    std::error_code ec;
    // cardN/device is the USB interface; the ids sit on the USB device above it.
    auto folder =
        std::filesystem::canonical(soundClass / ("card" + std::to_string(card)) / "device", ec);
    if (ec) return std::nullopt;
    for (int level = 0; level < 3 && !folder.empty(); ++level, folder = folder.parent_path()) {
        if (!std::filesystem::exists(folder / "idVendor", ec)) continue;
        UsbIds ids{FirstLine(folder / "idVendor"), FirstLine(folder / "idProduct")};
        if (ids.vendorId.empty() || ids.productId.empty()) return std::nullopt;
        return ids;
    }
    return std::nullopt;
}

}  // namespace korvan::audiochip
