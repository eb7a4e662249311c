#pragma once
// What the application and the audio capture program ("korvan-audiorecord") agree on. The
// recorder's window of other systems is a bus endpoint here: its class name names the endpoint
// and the lock that stands for its mutex. Commands travel as the registered message with the
// command in wParam; copy-data travels as "WM_COPYDATA" with its kind in wParam and the bytes
// as payload. The main window's handle of command 0 is the name of the link's endpoint, carried
// as the payload (lParam: the sender's process id).
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvan::audiolight {

inline constexpr std::string_view kRecorderProgram = "korvan-audiorecord";
// Mutex, window class and endpoint of the recorder.
inline constexpr std::string_view kRecorderName = "KORVAN K7AudioRecord";
inline constexpr std::string_view kRecorderTitle = "KORVAN K7AUDIORECORD";
// The link's own endpoint, where the recorder's data arrive.
inline constexpr std::string_view kLinkEndpoint = "KORVAN K7AudioLink";

inline constexpr std::string_view kCommandMessage = "{4695579F-999A-41d4-9FAF-EFFCE93EBE19}";
inline constexpr std::string_view kCopyDataMessage = "WM_COPYDATA";

enum class RecorderCommand : std::uint32_t {
    Attach = 0,    // second parameter: the link (payload: its endpoint)
    Send = 1,      // start sending frames (capture runs)
    StopSend = 2,  // stop sending (capture stops)
    Arm = 3,       // capture may run
    Disarm = 4,    // capture may not run; the sound server is let go
    Detach = 5,    // forget the link; the recorder ends
    Red = 6,       // second parameter: the level
    Green = 7,
    Blue = 8,
};

enum class CopyDataKind : std::uint32_t {
    Spectrum = 1,      // up to 500 32-bit bins
    Colour = 2,        // up to six 32-bit values: red, green, blue, ...
    StyleColour = 10,  // to the recorder: red, green, blue levels of the current style, 40 bytes
};

inline constexpr std::size_t kSpectrumBins = 500;
inline constexpr std::size_t kMaxSpectrumBytes = kSpectrumBins * 4;
inline constexpr std::size_t kMaxColourValues = 6;
inline constexpr std::size_t kStyleColourBytes = 40;

}  // namespace korvan::audiolight
