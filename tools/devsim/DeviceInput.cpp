/*
 * Turns a person's use of a simulated device into firmware memory changes and the reports the
 * device would send. UseKey looks up the key's three-byte code and builds key or pointer reports
 * plus event codes; the mouse's DPI buttons continue into SwitchDpiStage. SwitchProfile and
 * SwitchDpiStage write one config byte through Poke and then build their reply with MouseState.
 * Every event leaves as a three-byte report built by EventReport.
 */
#include "devsim/DeviceInput.h"

#include <algorithm>

#include "devsim/FactoryImage.h"

namespace korvan::devsim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using KeyCode = std::array<std::uint8_t, 3>;

// These are the type bytes at the start of a key code. KeyReport and PointerReport put a pressed
// state only for their own type, so any other code gets a report body of all zeros.
constexpr std::uint8_t kKeyboardKeyType = 0x20;
constexpr std::uint8_t kMouseButtonType = 0x10;
constexpr std::uint8_t kDpiFunctionType = 0x13;
constexpr std::uint8_t kDpiUp = 1, kDpiDown = 2;

// Boot-style keyboard report: modifiers, reserved, six key usages.
DeviceReport KeyReport(const KeyCode& code, bool down) {
    Bytes report(9, 0);
    report[0] = report_id::kKeyboardOrMouse;
    // code[1] is the modifier mask and code[2] the one usage, which goes in the first of the six
    // usage slots. A release leaves every byte after the id zero.
    if (down && code[0] == kKeyboardKeyType) {
        report[1] = code[1];
        report[3] = code[2];
    }
    return {CollectionRole::Keys, report};
}

// Pointer report: buttons, 16-bit X and Y, wheel.
DeviceReport PointerReport(const KeyCode& code, bool down) {
    Bytes report(7, 0);
    report[0] = report_id::kKeyboardOrMouse;
    if (down && code[0] == kMouseButtonType) report[1] = code[1];
    return {CollectionRole::Keys, report};
}

std::uint8_t ActiveStage(const Firmware& mouse) {
    return mouse.Area(MemoryArea::Config)
        ->at(mouse.ConfigBlockOffset(mouse.ActiveProfile()) + kMouseActiveStageByte);
}

DeviceReports MouseState(const Firmware& mouse) {
    // Both halves are masked to four bits. Example: stage 2 in profile 1 gives 0x21, so the event
    // is 0x1121.
    const int value = (ActiveStage(mouse) & 0x0F) << 4 | (mouse.ActiveProfile() & 0x0F);
    return EventReport(static_cast<std::uint16_t>(event_code::kProfileAndValue | value));
}

void Append(DeviceReports& to, DeviceReports from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

DeviceReports EventReport(std::uint16_t code) {
    // The code goes in little-endian after the id: 0x0401 becomes {kEvent, 0x01, 0x04}.
    return {{CollectionRole::Events,
             {report_id::kEvent, static_cast<std::uint8_t>(code & 0xFF),
              static_cast<std::uint8_t>(code >> 8)}}};
}

std::optional<DeviceReports> UseKey(Firmware& device, int position, KeyAction action) {
    const auto code = device.KeyAt(position);
    if (!code) return std::nullopt;
    const bool press = action != KeyAction::Release;
    const bool release = action != KeyAction::Press;
    const auto pos = static_cast<std::uint16_t>(position);
    DeviceReports out;
    if (device.Kind() == DeviceKind::Keyboard) {
        if (press) {
            out.push_back(KeyReport(*code, true));
            // Example: PressAndRelease at position 13 yields the down report, event 0x050D, the
            // empty report and event 0x060D, in that order.
            Append(out, EventReport(static_cast<std::uint16_t>(event_code::kKeyPressBase + pos)));
        }
        if (release) {
            out.push_back(KeyReport(*code, false));
            Append(out, EventReport(static_cast<std::uint16_t>(event_code::kKeyReleaseBase + pos)));
        }
        return out;
    }
    if (press) {
        out.push_back(PointerReport(*code, true));
        Append(out, EventReport(event_code::kButtonClicked));
        if ((*code)[0] == kDpiFunctionType) {
            const int stage = ActiveStage(device);
            const int last = static_cast<int>(kMouseStageCount) - 1;
            // Up and down clamp to 0..4, and any other function byte cycles. Cycle from stage 4
            // gives (4 + 1) % 5 = 0, while up at stage 4 stays at 4.
            const int next = (*code)[1] == kDpiUp     ? std::min(stage + 1, last)
                             : (*code)[1] == kDpiDown ? std::max(stage - 1, 0)
                                                      : (stage + 1) % (last + 1);
            Append(out, *SwitchDpiStage(device, next));
        }
    }
    // On the mouse the release report comes after the click and stage events.
    if (release) out.push_back(PointerReport(*code, false));
    return out;
}

std::optional<DeviceReports> ChangeSettings(Firmware& device, std::size_t offset,
                                            std::span<const std::uint8_t> bytes) {
    // A failed write returns nullopt and no event.
    if (!device.Poke(MemoryArea::Config, offset, bytes)) return std::nullopt;
    return EventReport(event_code::kSettingsChanged);
}

std::optional<DeviceReports> SwitchProfile(Firmware& device, int profile) {
    if (profile < 0 || profile >= device.ProfileCount()) return std::nullopt;
    const auto value = static_cast<std::uint8_t>(profile);
    // The new profile number goes into byte 0 of the settings memory, and the Poke result is not
    // checked. Example: keyboard profile 2 reports 0x1002.
    device.Poke(MemoryArea::Config, 0, std::span(&value, 1));
    switch (device.Kind()) {
        case DeviceKind::Keyboard:
            return EventReport(static_cast<std::uint16_t>(event_code::kProfileSwitched | value));
        case DeviceKind::Mouse:
            return MouseState(device);
        default:
            return EventReport(event_code::kSettingsChanged);
    }
}

std::optional<DeviceReports> SwitchDpiStage(Firmware& mouse, int stage) {
    // Stages run from 0 to 4. The byte is written inside the active profile's block, so each
    // profile keeps its own stage.
    if (mouse.Kind() != DeviceKind::Mouse || stage < 0 ||
        stage >= static_cast<int>(kMouseStageCount))
        return std::nullopt;
    const auto value = static_cast<std::uint8_t>(stage);
    mouse.Poke(MemoryArea::Config,
               mouse.ConfigBlockOffset(mouse.ActiveProfile()) + kMouseActiveStageByte,
               std::span(&value, 1));
    return MouseState(mouse);
}

}  // namespace korvan::devsim
