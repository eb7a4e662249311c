// A library that lacks PropertyControl: the binding must refuse it without calling anything.
#include <cstdlib>

#include "audiochip/AudioChipApi.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

// Any call means the refusal failed.
EXPORT int ConfLibInit(void) {
    std::abort();
}
EXPORT int ConfLibUnInit(void) {
    std::abort();
}
EXPORT int CreateDeviceList(void) {
    std::abort();
}
EXPORT int GetDeviceCount(int, uint32_t*) {
    std::abort();
}
EXPORT int GetDeviceById(int, uint32_t, AudioDeviceRecord*) {
    std::abort();
}
