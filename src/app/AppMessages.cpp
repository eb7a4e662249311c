#include "app/AppMessages.h"

#include <algorithm>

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
    return ids;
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
