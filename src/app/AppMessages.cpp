#include "app/AppMessages.h"

#include <algorithm>

#include "catalog/DeviceCatalog.h"

namespace korvan::app {

skin::UINT RegisterProductMessage() {
    return skin::RegisterWindowMessage(kProductMessage);
}

AppMessageIds RegisterAppMessages() {
    AppMessageIds ids;
    ids.product = RegisterProductMessage();
    ids.updater = skin::RegisterWindowMessage(kUpdaterMessage);
    ids.lightControlChanged = skin::RegisterWindowMessage(kLightControlChangedMessage);
    ids.setLightControl = skin::RegisterWindowMessage(kSetLightControlMessage);
    ids.deviceListQuery = skin::RegisterWindowMessage(kDeviceListQueryMessage);
    ids.audioCapture = skin::RegisterWindowMessage(kAudioCaptureMessage);
    for (std::size_t i = 0; i < kGameMessages.size(); ++i)
        ids.game[i] = skin::RegisterWindowMessage(kGameMessages[i]);
    return ids;
}

std::vector<std::uint8_t> DeviceListBlock() {
    std::vector<std::uint8_t> block(kDeviceListBytes, 0);
    std::size_t at = 0;
    const auto put = [&](std::uint32_t word) {
        for (int i = 0; i < 4; ++i) block[at++] = static_cast<std::uint8_t>(word >> (8 * i));
    };
    for (const std::uint32_t word : {2u, 3u, 0u, 2u}) put(word);
    put(static_cast<std::uint32_t>(catalog::kProductCount));
    std::array<const catalog::ProductFacts*, catalog::kProductCount> rows{};
    for (const catalog::ProductFacts& facts : catalog::kProductFacts)
        rows[static_cast<std::size_t>(facts.deviceIndex)] = &facts;
    for (const catalog::ProductFacts* facts : rows) {
        put(facts->vendorId);
        put(facts->productId);
        put(static_cast<std::uint32_t>(facts->kind));
    }
    return block;
}

bool IsAcceptedFromOutside(std::string_view name) {
    // Our own broadcast (EBF16) is outgoing only; anything unknown never reaches the window.
    if (name == kProductMessage || name == kUpdaterMessage || name == kSetLightControlMessage ||
        name == kDeviceListQueryMessage || name == kAudioCaptureMessage) {
        return true;
    }
    return std::find(kGameMessages.begin(), kGameMessages.end(), name) != kGameMessages.end();
}

}  // namespace korvan::app
