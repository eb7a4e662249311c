// The C entry points. A C library has no object to hang its state on, so the one Chip lives
// in this file's globals, created by ConfLibInit, dropped by ConfLibUnInit, and every call is
// serialised by one mutex.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "audiochip/AlsaSideTone.h"
#include "audiochip/AudioChipApi.h"
#include "audiochip/Chip.h"
#include "audiochip/PulseSoundServer.h"

#define AUDIOCHIP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using korvan::audiochip::Chip;

std::mutex gMutex;
std::unique_ptr<Chip> gChip;
AudioChipCallback gCallback = nullptr;
void* gCallbackContext = nullptr;

// Property names are short ASCII words; anything else names no property.
std::optional<std::string> NarrowName(const wchar_t* wide) {
    constexpr std::size_t kMaxName = 64;
    std::string name;
    for (std::size_t i = 0; wide[i] != L'\0'; ++i) {
        if (i == kMaxName || wide[i] < 0x20 || wide[i] > 0x7e) return std::nullopt;
        name.push_back(static_cast<char>(wide[i]));
    }
    return name;
}

}  // namespace

AUDIOCHIP_EXPORT int ConfLibInit(void) {
    const std::lock_guard lock(gMutex);
    if (gChip) return AUDIOCHIP_OK;
    auto server = korvan::audiochip::PulseSoundServer::Connect();
    if (!server) return AUDIOCHIP_SERVER_FAILED;
    gChip = std::make_unique<Chip>(
        std::move(server), korvan::audiochip::OpenAlsaSideTone,
        std::make_unique<korvan::audiochip::StateFile>(korvan::audiochip::DefaultStatePath()));
    return AUDIOCHIP_OK;
}

AUDIOCHIP_EXPORT int ConfLibUnInit(void) {
    const std::lock_guard lock(gMutex);
    gChip.reset();
    gCallback = nullptr;
    gCallbackContext = nullptr;
    return AUDIOCHIP_OK;
}

AUDIOCHIP_EXPORT int CreateDeviceList(void) {
    const std::lock_guard lock(gMutex);
    return gChip ? gChip->CreateDeviceList() : AUDIOCHIP_NOT_INITIALISED;
}

AUDIOCHIP_EXPORT int GetDeviceCount(int dataFlow, uint32_t* count) {
    const std::lock_guard lock(gMutex);
    if (!count) return AUDIOCHIP_BAD_ARGUMENT;
    *count = 0;
    return gChip ? gChip->DeviceCount(dataFlow, *count) : AUDIOCHIP_NOT_INITIALISED;
}

AUDIOCHIP_EXPORT int GetDeviceById(int dataFlow, uint32_t index, AudioDeviceRecord* record) {
    const std::lock_guard lock(gMutex);
    if (!record) return AUDIOCHIP_BAD_ARGUMENT;
    *record = {};
    return gChip ? gChip->DeviceById(dataFlow, index, *record) : AUDIOCHIP_NOT_INITIALISED;
}

AUDIOCHIP_EXPORT int PropertyControl(AudioDeviceRecord device, const wchar_t* property,
                                     void** valueSlot, void** parameterSlot, int operation) {
    const std::lock_guard lock(gMutex);
    if (!gChip) return AUDIOCHIP_NOT_INITIALISED;
    if (!property || !valueSlot || !*valueSlot || (parameterSlot && !*parameterSlot))
        return AUDIOCHIP_BAD_ARGUMENT;
    const auto name = NarrowName(property);
    if (!name) return AUDIOCHIP_NOT_AVAILABLE;
    return gChip->Property(device, *name, static_cast<char*>(*valueSlot),
                           parameterSlot ? static_cast<const char*>(*parameterSlot) : nullptr,
                           operation);
}

AUDIOCHIP_EXPORT int RegisterCallbackFunction(AudioChipCallback callback, void* context) {
    const std::lock_guard lock(gMutex);
    gCallback = callback;
    gCallbackContext = context;
    return AUDIOCHIP_OK;
}

// Windows-only panels and test sounds: nothing on this system.
AUDIOCHIP_EXPORT int ShowAsioPanel(void) {
    return AUDIOCHIP_NOT_AVAILABLE;
}
AUDIOCHIP_EXPORT int PlayTestSound(AudioDeviceRecord) {
    return AUDIOCHIP_NOT_AVAILABLE;
}
AUDIOCHIP_EXPORT int StopTestSound(AudioDeviceRecord) {
    return AUDIOCHIP_NOT_AVAILABLE;
}
AUDIOCHIP_EXPORT int CloseTestSound(void) {
    return AUDIOCHIP_NOT_AVAILABLE;
}
