#include "devices/mouse/MouseBlocks.h"

#include <algorithm>

#include "devices/keyboard/KeyTables.h"

namespace korvan::devices::mouse {
namespace {

constexpr std::uint8_t kMacro = 0x70;
constexpr std::uint8_t kMacroRepeated = 0x71;
// Above this position the coarse sensor adds 200 DPI a step; below, the device's own step.
constexpr int kCoarseFrom = 48;
constexpr int kCoarseStep = 200;

constexpr std::uint8_t kMaxLevel = 4;  // brightness and speed
constexpr std::size_t kStagesAt = 14;
constexpr std::size_t kStageSize = 9;

int U16(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | b[at + 1] << 8;
}

void Put16(std::span<std::uint8_t> b, std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

}  // namespace

MouseInfo MouseInfo::From(std::span<const std::uint8_t, devicelink::kDeviceInfoSize> info) {
    return {info[5],  info[6] * 128, static_cast<std::uint16_t>(U16(info, 9)),
            info[11], U16(info, 12), U16(info, 14)};
}

int DpiOfPosition(const MouseInfo& info, int p) {
    if (info.sensor == kCoarseSensor && p > kCoarseFrom)
        return info.dpiStep * kCoarseFrom + (p - kCoarseFrom) * kCoarseStep + info.minDpi;
    return p * info.dpiStep + info.minDpi;
}

int PositionOfDpi(const MouseInfo& info, int dpi) {
    const int v = std::max(dpi, info.minDpi);
    // The coarse range starts where the fine one ends, at the DPI of position 48, so that a
    // typed value gives back the position that shows it.
    const int coarseFrom = info.dpiStep * kCoarseFrom + info.minDpi;
    if (info.sensor == kCoarseSensor && v > coarseFrom)
        return (v - coarseFrom) / kCoarseStep + kCoarseFrom;
    // A device that reports no step has one position only.
    return info.dpiStep > 0 ? (v - info.minDpi) / info.dpiStep : 0;
}

const std::array<Button, kLogicalButtons>& Buttons() {
    static const std::array<Button, kLogicalButtons> kButtons{{
        {"mouse_key_left", {0x10, 0x01, 0x00}},
        {"mouse_key_right", {0x10, 0x02, 0x00}},
        {"mouse_key_middle", {0x10, 0x04, 0x00}},
        {"mouse_key_forward", {0x10, 0x10, 0x00}},
        {"mouse_key_back", {0x10, 0x08, 0x00}},
        {"mouse_key_DPI_add", {0x13, 0x01, 0x00}},
        {"mouse_key_DPI_sub", {0x13, 0x02, 0x00}},
        {"mouse_key_DPI_loop", {0x13, 0x03, 0x00}},
        {"keyboard_key_GM", {0xA0, 0x1B, 0x00}},
        {"mouse_key_M8_key", {0x16, 0x90, 0x01}},
        {"mouse_key_fire_key", {0x14, 0x78, 0x02}},
    }};
    return kButtons;
}

ButtonMap BuildButtonMap(std::span<const std::uint8_t> keyMap, int buttonCount) {
    ButtonMap map;
    map.fill(kNoPosition);
    const int count = std::min<int>(buttonCount, static_cast<int>(keyMap.size() / 3));
    for (int b = 0; b < kLogicalButtons; ++b) {
        const storage::KeyAssignmentCode id = Buttons()[static_cast<std::size_t>(b)].identity;
        for (int p = 0; p < count; ++p) {
            const std::size_t at = static_cast<std::size_t>(p) * 3;
            if (keyMap[at] == id.type && keyMap[at + 1] == id.value1 &&
                keyMap[at + 2] == id.value2) {
                map[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(p);
                break;
            }
        }
    }
    return map;
}

std::uint8_t ModeValueOf(const std::vector<storage::LightMode>& modes, int selectItem) {
    const int item = selectItem > kHighestMouseMode ? 0 : selectItem;
    if (item >= 0 && item < static_cast<int>(modes.size()))
        return static_cast<std::uint8_t>(modes[static_cast<std::size_t>(item)].value);
    return modes.empty() ? 0 : static_cast<std::uint8_t>(modes.front().value);
}

ConfigBlock BuildConfigBlock(const BlockInputs& in) {
    ConfigBlock b{};
    b[0] = in.profileByte;
    b[1] = in.modeValue;
    b[2] = in.light.light;
    b[3] = static_cast<std::uint8_t>(4 - in.light.speed);
    b[4] = in.light.fx;
    b[5] = in.light.multiColor;
    b[6] = in.light.red;
    b[7] = in.light.green;
    b[8] = in.light.blue;
    b[11] = static_cast<std::uint8_t>(in.pollingRate);
    b[12] = static_cast<std::uint8_t>(in.activeStage);
    for (std::size_t s = 0; s < kStageCount && s < in.stages.size(); ++s) {
        const storage::DpiStageRecord& r = in.stages[s];
        const std::size_t at = kStagesAt + s * kStageSize;
        b[at] = r.active;
        b[at + 1] = r.xy;
        Put16(b, at + 2, r.dpiX);
        Put16(b, at + 4, r.dpiY);
        b[at + 6] = r.red;
        b[at + 7] = r.green;
        b[at + 8] = r.blue;
    }
    b[59] = in.byte59;
    Put16(b, 60, in.screenWidth);
    Put16(b, 62, in.screenHeight);
    const auto selected = std::find_if(in.corrections.begin(), in.corrections.end(),
                                       [](const storage::CorrectionEntry& c) { return c.select; });
    if (selected != in.corrections.end()) {
        b[64] = selected->minSq;
        b[65] = selected->pixThresh;
    }
    return b;
}

ReadBlock ParseConfigBlock(const ConfigBlock& raw, std::uint8_t onboardProfile,
                           const std::vector<storage::LightMode>& modes,
                           const storage::LightRecord& base) {
    ReadBlock out;
    out.bytes = raw;
    out.bytes[0] = onboardProfile;
    if (const int number = storage::ModeNumberOf(modes, raw[1]); number >= 0)
        out.bytes[1] = static_cast<std::uint8_t>(number);
    out.bytes[9] = 0;
    out.light = base;
    if (out.bytes[1] <= kHighestMouseMode)
        out.light.selectItem = out.bytes[1];
    else if (base.selectItem > kHighestMouseMode)
        out.light.selectItem = 0;
    out.light.light = std::min(raw[2], kMaxLevel);
    out.light.speed = static_cast<std::uint8_t>(kMaxLevel - std::min(raw[3], kMaxLevel));
    out.light.multiColor = raw[5] != 0 ? 1 : 0;
    out.light.red = raw[6];
    out.light.green = raw[7];
    out.light.blue = raw[8];
    out.activeStage = raw[12] < kStageCount ? raw[12] : -1;
    return out;
}

bool IsMacroCode(const storage::KeyAssignmentCode& code) {
    return code.type == kMacro || code.type == kMacroRepeated;
}

std::vector<int> UsedMacros(const ButtonMap& map, std::span<const storage::KeyRecord> keys,
                            int macroCount) {
    std::vector<int> used;
    for (std::size_t b = 0; b < map.size() && b < keys.size(); ++b) {
        if (map[b] == kNoPosition) continue;
        const storage::KeyAssignmentCode code = keys[b].baseEntry.code;
        if (!IsMacroCode(code) || code.value1 >= macroCount) continue;
        if (std::find(used.begin(), used.end(), code.value1) == used.end())
            used.push_back(code.value1);
    }
    return used;
}

KeyMapImage BuildKeyMap(std::span<const std::uint8_t> keyMapCopy, int buttonCount,
                        const ButtonMap& map, std::span<const storage::KeyRecord> keys,
                        int macroCount) {
    KeyMapImage out;
    const std::size_t size =
        std::min(static_cast<std::size_t>(std::max(buttonCount, 0)) * 3, keyMapCopy.size());
    out.bytes.assign(keyMapCopy.begin(), keyMapCopy.begin() + static_cast<std::ptrdiff_t>(size));
    out.macros = UsedMacros(map, keys, macroCount);
    for (std::size_t b = 0; b < map.size() && b < keys.size(); ++b) {
        const std::size_t at = static_cast<std::size_t>(map[b]) * 3;
        if (map[b] == kNoPosition || at + 3 > out.bytes.size()) continue;
        storage::KeyAssignmentCode code = keys[b].baseEntry.code;
        if (IsMacroCode(code)) {
            if (code.value1 < macroCount) {
                const auto place = std::find(out.macros.begin(), out.macros.end(), code.value1);
                code.value1 = static_cast<std::uint8_t>(place - out.macros.begin());
            } else {
                code = keys[b].defaultEntry.code;
            }
        }
        out.bytes[at] = code.type;
        out.bytes[at + 1] = code.value1;
        out.bytes[at + 2] = code.value2;
    }
    return out;
}

bool PruneMacros(std::vector<storage::KeyRecord>& keys, int macroCount) {
    bool changed = false;
    for (storage::KeyRecord& k : keys) {
        if (IsMacroCode(k.baseEntry.code) && k.baseEntry.code.value1 >= macroCount) {
            k.baseEntry.code = k.defaultEntry.code;
            changed = true;
        }
    }
    return changed;
}

std::optional<std::string> AssignmentName(const storage::KeyAssignmentCode& code,
                                          const std::vector<std::string>& macroNames) {
    constexpr std::uint8_t kUnnamed[] = {0x15, 0x21, 0x50, 0x60, 0xB0, 0xC0};
    constexpr std::uint8_t kDpiShift = 0x16;
    if (code == storage::KeyAssignmentCode{}) return "com_key_nothing";
    if (std::find(std::begin(kUnnamed), std::end(kUnnamed), code.type) != std::end(kUnnamed))
        return std::nullopt;
    if (code.type == kDpiShift) return "mouse_key_DPI_shift";
    for (const Button& b : Buttons())
        if (b.identity == code) return std::string(b.label);
    if (IsMacroCode(code))
        return code.value1 < macroNames.size() ? std::optional(macroNames[code.value1])
                                               : std::nullopt;
    if (const auto text = keyboard::KeyTextOf(code)) return std::string(*text);
    return std::nullopt;
}

}  // namespace korvan::devices::mouse
