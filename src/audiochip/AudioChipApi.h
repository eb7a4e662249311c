/* The C interface of the headset's audio configuration library (libkorvan-audiochip.so), which
 * the program loads at run time from its SDK folder. Plain C so that any loader can use it. */
#ifndef KORVAN_AUDIOCHIP_API_H
#define KORVAN_AUDIOCHIP_API_H

#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One audio endpoint of the headset. Callers hand records back unchanged. */
typedef struct AudioDeviceRecord {
    uint32_t identifier;
    uint32_t deviceType;
    uint32_t opaque;
    uint32_t state;
} AudioDeviceRecord;

/* Data flows. */
enum { AUDIOCHIP_FLOW_PLAYBACK = 0, AUDIOCHIP_FLOW_RECORDING = 1 };

/* Device types and states this library reports. */
enum { AUDIOCHIP_TYPE_SPEAKERS = 1, AUDIOCHIP_TYPE_MICROPHONE = 2, AUDIOCHIP_STATE_ACTIVE = 1 };

/* PropertyControl operations. */
enum { AUDIOCHIP_READ = 0, AUDIOCHIP_WRITE = 1 };

/* Size of the buffers the value and parameter slots point to. */
enum { AUDIOCHIP_BUFFER_SIZE = 1024 };

/* Results: 0 is success, anything else a refusal. */
enum {
    AUDIOCHIP_OK = 0,
    AUDIOCHIP_NOT_INITIALISED = 1,
    AUDIOCHIP_BAD_ARGUMENT = 2,
    AUDIOCHIP_NO_DEVICE = 3,
    AUDIOCHIP_NOT_AVAILABLE = 4,
    AUDIOCHIP_SERVER_FAILED = 5,
    AUDIOCHIP_STORE_FAILED = 6
};

/* Called when the library has news for its host (reserved; not called yet). */
typedef void (*AudioChipCallback)(int event, void* context);

typedef int (*ConfLibInitFn)(void);
typedef int (*ConfLibUnInitFn)(void);
typedef int (*CreateDeviceListFn)(void);
typedef int (*GetDeviceCountFn)(int dataFlow, uint32_t* count);
typedef int (*GetDeviceByIdFn)(int dataFlow, uint32_t index, AudioDeviceRecord* record);
/* valueSlot and parameterSlot each point to a pointer to an AUDIOCHIP_BUFFER_SIZE buffer;
 * parameterSlot may be null. A read leaves decimal text in the value buffer; a write takes a
 * 32-bit float (the ...VolumeScalarControl properties) or a 32-bit integer from its first bytes. */
typedef int (*PropertyControlFn)(AudioDeviceRecord device, const wchar_t* property,
                                 void** valueSlot, void** parameterSlot, int operation);
typedef int (*RegisterCallbackFunctionFn)(AudioChipCallback callback, void* context);
typedef int (*ShowAsioPanelFn)(void);
typedef int (*PlayTestSoundFn)(AudioDeviceRecord device);
typedef int (*StopTestSoundFn)(AudioDeviceRecord device);
typedef int (*CloseTestSoundFn)(void);

int ConfLibInit(void);
int ConfLibUnInit(void);
int CreateDeviceList(void);
int GetDeviceCount(int dataFlow, uint32_t* count);
int GetDeviceById(int dataFlow, uint32_t index, AudioDeviceRecord* record);
int PropertyControl(AudioDeviceRecord device, const wchar_t* property, void** valueSlot,
                    void** parameterSlot, int operation);
int RegisterCallbackFunction(AudioChipCallback callback, void* context);
int ShowAsioPanel(void);
int PlayTestSound(AudioDeviceRecord device);
int StopTestSound(AudioDeviceRecord device);
int CloseTestSound(void);

#ifdef __cplusplus
}
#endif

#endif
