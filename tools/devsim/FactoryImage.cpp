/*
 * Builds the factory state of each simulated device: the bytes of every memory area, the command
 * codes its firmware answers, the size of one per-profile settings block and the profile count.
 * Key codes are three bytes, a type followed by two data bytes, the layout DeviceInput reads when
 * a key is used. The helpers fill zeroed buffers of fixed size, so any byte they skip stays zero.
 * ImageOf chooses the areas and commands for each kind.
 */
#include "devsim/FactoryImage.h"

#include <array>

#include "devsim/Frame.h"

namespace korvan::devsim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using KeyCode = std::array<std::uint8_t, 3>;

// A plain key puts its usage in the third byte and leaves the modifier byte zero, and a modifier
// does the reverse. KeyReport relies on this to place each in the usage slot or the modifier byte.
constexpr KeyCode Key(std::uint8_t usage) {
    return {0x20, 0x00, usage};
}
constexpr KeyCode Modifier(std::uint8_t mask) {
    return {0x20, mask, 0x00};
}

// The keyboard's 104 key positions, row by row (a full-size layout with Fn in place of the
// right Win key). Print Screen and Scroll Lock sit at positions 13 and 14.
constexpr std::array<KeyCode, 104> kKeyboardKeys{{
    // Esc, F1-F12, Print Screen, Scroll Lock, Pause
    Key(0x29),
    Key(0x3A),
    Key(0x3B),
    Key(0x3C),
    Key(0x3D),
    Key(0x3E),
    Key(0x3F),
    Key(0x40),
    Key(0x41),
    Key(0x42),
    Key(0x43),
    Key(0x44),
    Key(0x45),
    Key(0x46),
    Key(0x47),
    Key(0x48),
    // ` 1-0 - = Backspace Insert Home PageUp NumLock KP/ KP* KP-
    Key(0x35),
    Key(0x1E),
    Key(0x1F),
    Key(0x20),
    Key(0x21),
    Key(0x22),
    Key(0x23),
    Key(0x24),
    Key(0x25),
    Key(0x26),
    Key(0x27),
    Key(0x2D),
    Key(0x2E),
    Key(0x2A),
    Key(0x49),
    Key(0x4A),
    Key(0x4B),
    Key(0x53),
    Key(0x54),
    Key(0x55),
    Key(0x56),
    // Tab Q-P [ ] \ Delete End PageDown KP7 KP8 KP9 KP+
    Key(0x2B),
    Key(0x14),
    Key(0x1A),
    Key(0x08),
    Key(0x15),
    Key(0x17),
    Key(0x1C),
    Key(0x18),
    Key(0x0C),
    Key(0x12),
    Key(0x13),
    Key(0x2F),
    Key(0x30),
    Key(0x31),
    Key(0x4C),
    Key(0x4D),
    Key(0x4E),
    Key(0x5F),
    Key(0x60),
    Key(0x61),
    Key(0x57),
    // CapsLock A-L ; ' Enter KP4 KP5 KP6
    Key(0x39),
    Key(0x04),
    Key(0x16),
    Key(0x07),
    Key(0x09),
    Key(0x0A),
    Key(0x0B),
    Key(0x0D),
    Key(0x0E),
    Key(0x0F),
    Key(0x33),
    Key(0x34),
    Key(0x28),
    Key(0x5C),
    Key(0x5D),
    Key(0x5E),
    // LShift Z-M , . / RShift Up KP1 KP2 KP3 KPEnter
    Modifier(0x02),
    Key(0x1D),
    Key(0x1B),
    Key(0x06),
    Key(0x19),
    Key(0x05),
    Key(0x11),
    Key(0x10),
    Key(0x36),
    Key(0x37),
    Key(0x38),
    Modifier(0x20),
    Key(0x52),
    Key(0x59),
    Key(0x5A),
    Key(0x5B),
    Key(0x58),
    // LCtrl LWin LAlt Space RAlt Fn App RCtrl Left Down Right KP0 KP.
    Modifier(0x01),
    Modifier(0x08),
    Modifier(0x04),
    Key(0x2C),
    Modifier(0x40),
    {0xA0, 0x01, 0x00},
    Key(0x65),
    Modifier(0x10),
    Key(0x50),
    Key(0x51),
    Key(0x4F),
    Key(0x62),
    Key(0x63),
}};

// Physical buttons of the mouse in position order.
constexpr std::array<KeyCode, 11> kMouseButtons{{
    {0x10, 0x01, 0x00},  // left
    {0x10, 0x02, 0x00},  // right
    {0x10, 0x04, 0x00},  // middle
    {0x10, 0x08, 0x00},  // back
    {0x10, 0x10, 0x00},  // forward
    {0x13, 0x01, 0x00},  // DPI up
    {0x13, 0x02, 0x00},  // DPI down
    {0x13, 0x03, 0x00},  // DPI cycle
    {0xA0, 0x1B, 0x00},  // game mode
    {0x16, 0x90, 0x01},  // DPI shift
    {0x14, 0x78, 0x02},  // fire
}};

// Macro memory is counted in 128-byte units: 16 × 128 = 2048 bytes for the keyboard and 8 × 128 =
// 1024 for the mouse, the sizes ImageOf allocates.
constexpr std::uint8_t kKeyboardMacroUnits = 16;  // 2 KiB
constexpr std::uint8_t kMouseMacroUnits = 8;      // 1 KiB
constexpr int kProfiles = 4;
constexpr std::size_t kColorGroups = 8;
constexpr std::size_t kShootSize = 4096;
// This gives 2 × 6 × 7 = 84 zero bytes for the headset's LED area.
constexpr std::size_t kHeadsetLedRegisters = 2 * 6 * 7;

// Low byte first: 1920 (0x0780) is stored as 0x80, 0x07.
void PutU16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

Bytes DeviceInfo(DeviceKind device, std::uint8_t keys, std::uint8_t macroUnits) {
    Bytes b(kDeviceInfoSize, 0);
    const auto identity = IdentityOf(device, Route::Cable);
    // Byte 0 is the kind's enum position plus one (keyboard 1, mouse 2, mouse pad 3). The headset
    // is the exception and gets 7.
    b[0] =
        static_cast<std::uint8_t>(device == DeviceKind::Headset ? 7 : static_cast<int>(device) + 1);
    // Every kind has a Cable row in kRoutes, so identity is always set. The product id goes in
    // bytes 1-2 and the version in bytes 3-4.
    PutU16(b, 1, identity->productId);
    PutU16(b, 3, identity->version);
    b[info::kKeyCount] = keys;
    b[info::kMacroUnits] = macroUnits;
    b[info::kProfileCount] = kProfiles;
    b[8] = keys;  // LEDs: one per key
    return b;
}

template <std::size_t N>
Bytes KeyTable(const std::array<KeyCode, N>& keys) {
    Bytes b(kKeyTableSize, 0);
    // Keys are stored three bytes each, in position order, and slots past N stay zero. N * 3 must
    // not exceed kKeyTableSize.
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t k = 0; k < 3; ++k) b[i * 3 + k] = keys[i][k];
    return b;
}

// Per profile: mode, brightness, inverted speed, direction, multicolour, red, green, blue.
void PutLight(Bytes& b, std::size_t block, int profile) {
    const std::uint8_t colours[kProfiles][3] = {
        {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    // The first byte is the profile number plus one, so profiles 0 to 3 give 1 to 4. Colours are
    // indexed by profile, so the profile must be below kProfiles.
    const std::uint8_t light[] = {static_cast<std::uint8_t>(profile + 1),
                                  4,
                                  2,
                                  0,
                                  1,
                                  colours[profile][0],
                                  colours[profile][1],
                                  colours[profile][2]};
    for (std::size_t i = 0; i < sizeof light; ++i) b[block + 1 + i] = light[i];
    // Byte 0 of block 0 stays zero. It is also byte 0 of the settings memory, where SwitchProfile
    // stores the active profile. Every other block holds its own number there.
    if (profile > 0) b[block] = static_cast<std::uint8_t>(profile);
}

Bytes KeyboardConfig() {
    // Four 40-byte blocks sit at 0, 40, 80 and 120, followed by 96 zero bytes, for 256 bytes in
    // all. 40 matches the configStride ImageOf gives the keyboard.
    Bytes b(kProfiles * 40 + 96, 0);
    for (int p = 0; p < kProfiles; ++p) {
        const std::size_t at = static_cast<std::size_t>(p) * 40;
        PutLight(b, at, p);
        b[at + 22] = 3;   // polling rate index
        b[at + 38] = 20;  // audio sensitivity
    }
    return b;
}

Bytes MouseConfig() {
    // Four 128-byte blocks make 512 bytes, and 128 is the mouse's configStride.
    Bytes b(kProfiles * 128, 0);
    // Slider positions for 400, 800, 1600, 3200 and 6400 DPI with the sensor ranges below.
    const std::uint16_t positions[kMouseStageCount] = {3, 7, 15, 31, 54};
    const std::uint8_t stageColours[kMouseStageCount][3] = {
        {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}};
    for (int p = 0; p < kProfiles; ++p) {
        const std::size_t at = static_cast<std::size_t>(p) * 128;
        PutLight(b, at, p);
        b[at + 11] = 3;  // polling rate index
        // Each profile starts on stage index 1, the second of the five.
        b[at + kMouseActiveStageByte] = 1;
        for (std::size_t s = 0; s < kMouseStageCount; ++s) {
            // Stages are 9 bytes each, starting at offset 14: stage 0 spans 14-22 and stage 4
            // spans 50-58. Each stage has a flag at +0, the same position at +2 and +4, and a
            // colour at +6 to +8.
            const std::size_t stage = at + 14 + s * 9;
            b[stage] = 1;
            PutU16(b, stage + 2, positions[s]);
            PutU16(b, stage + 4, positions[s]);
            for (std::size_t k = 0; k < 3; ++k) b[stage + 6 + k] = stageColours[s][k];
        }
        b[at + 59] = 1;
        PutU16(b, at + 60, 1920);
        PutU16(b, at + 62, 1080);
    }
    return b;
}

Bytes PadConfig() {
    // Light settings only, in 64-byte blocks. ImageOf also uses this layout for the headset.
    Bytes b(kProfiles * 64, 0);
    for (int p = 0; p < kProfiles; ++p) PutLight(b, static_cast<std::size_t>(p) * 64, p);
    return b;
}

Bytes Power(std::uint8_t charge, std::uint8_t charging, std::uint8_t phone) {
    // Six bytes: charge and charging first, the third argument at byte 5, and zeros in bytes 2-4.
    return Bytes{charge, charging, 0, 0, 0, phone};
}

// These are the commands every kind answers. The mouse pad and headset get only these.
const std::vector<std::uint8_t> kCommonCommands{
    command::kBeginSession, command::kEndSession, command::kReadDeviceInfo, command::kReadConfig,
    command::kWriteConfig,  command::kReadPower,  command::kLinkQuery};

std::vector<std::uint8_t> With(std::initializer_list<std::uint8_t> extra) {
    // With works on a copy, so the shared list stays unchanged, and the extras follow the common
    // codes.
    std::vector<std::uint8_t> all = kCommonCommands;
    all.insert(all.end(), extra);
    return all;
}

}  // namespace

FactoryImage ImageOf(DeviceKind device) {
    switch (device) {
        case DeviceKind::Keyboard: {
            // There is one LED byte per key-table slot. The first 104 hold their own index and the
            // rest stay zero.
            Bytes leds(kKeyTableSize / 3, 0);
            for (std::size_t i = 0; i < kKeyboardKeys.size(); ++i)
                leds[i] = static_cast<std::uint8_t>(i);
            // IdentityMap and KeyMap start as the same table, and the Fn and third key maps start
            // empty.
            return FactoryImage{
                {{MemoryArea::DeviceInfo, DeviceInfo(device, 104, kKeyboardMacroUnits)},
                 {MemoryArea::Config, KeyboardConfig()},
                 {MemoryArea::IdentityMap, KeyTable(kKeyboardKeys)},
                 {MemoryArea::KeyMap, KeyTable(kKeyboardKeys)},
                 {MemoryArea::FnKeyMap, Bytes(kKeyTableSize, 0)},
                 {MemoryArea::KeyMap3, Bytes(kKeyTableSize, 0)},
                 {MemoryArea::LedMap, leds},
                 {MemoryArea::KeyColors, Bytes(kColorGroups * kColorGroupStride, 0)},
                 {MemoryArea::Macro, Bytes(kKeyboardMacroUnits * 128u, 0)},
                 {MemoryArea::Power, Power(80, 0, 0)},
                 {MemoryArea::LightFrame, Bytes(kLightFrameSize, 0)}},
                With({command::kReadKeyMap, command::kWriteKeyMap, command::kReadKeyColors,
                      command::kWriteKeyColors, command::kStreamLight, command::kWriteMacro,
                      command::kReadLedMap, command::kTakeLightControl, command::kWriteFnKeyMap,
                      command::kWriteKeyMap3}),
                40,
                kProfiles};
        }
        case DeviceKind::Mouse: {
            Bytes infoRecord = DeviceInfo(device, 11, kMouseMacroUnits);
            // The mouse adds sensor fields to the common record: sensor id at bytes 9-10, DPI step
            // at 11, maximum position at 12-13 and minimum DPI at 14-15.
            PutU16(infoRecord, info::kSensorId, 0x3325);
            infoRecord[info::kDpiStep] = 100;
            PutU16(infoRecord, info::kMaxDpiPosition, 153);
            PutU16(infoRecord, info::kMinDpi, 100);
            return FactoryImage{{{MemoryArea::DeviceInfo, infoRecord},
                                 {MemoryArea::Config, MouseConfig()},
                                 {MemoryArea::IdentityMap, KeyTable(kMouseButtons)},
                                 {MemoryArea::KeyMap, KeyTable(kMouseButtons)},
                                 {MemoryArea::Macro, Bytes(kMouseMacroUnits * 128u, 0)},
                                 {MemoryArea::Shoot, Bytes(kShootSize, 0)},
                                 {MemoryArea::Power, Power(65, 1, 0)}},
                                With({command::kReadKeyMap, command::kWriteKeyMap,
                                      command::kWriteMacro, command::kWriteShoot}),
                                128,
                                kProfiles};
        }
        case DeviceKind::MousePad:
            // With zero keys and zero macro units, both the key count and the LED count in the
            // record are zero.
            return FactoryImage{{{MemoryArea::DeviceInfo, DeviceInfo(device, 0, 0)},
                                 {MemoryArea::Config, PadConfig()},
                                 {MemoryArea::Power, Power(100, 0, 3)}},
                                kCommonCommands,
                                64,
                                kProfiles};
        case DeviceKind::Headset:
            return FactoryImage{{{MemoryArea::DeviceInfo, DeviceInfo(device, 0, 0)},
                                 {MemoryArea::Config, PadConfig()},
                                 {MemoryArea::Power, Power(0, 0, 0)},
                                 {MemoryArea::HeadsetLeds, Bytes(kHeadsetLedRegisters, 0)}},
                                kCommonCommands,
                                64,
                                kProfiles};
    }
    // Reached only for a value outside the four enumerators, giving an image with no areas and no
    // commands.
    return {};
}

}  // namespace korvan::devsim
