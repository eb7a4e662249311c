#include "devices/headset/HeadsetLedReport.h"

#include <algorithm>

namespace korvan::devices::headset {

namespace {

constexpr std::uint8_t kReportId = 0xFF;
constexpr std::array<std::uint8_t, 2> kDrivers = {0x22, 0x44};
constexpr std::size_t kFirstBankLeds = 7;

enum class Component { Red, Green, Blue };

struct Register {
    std::uint8_t address;
    Component component;
    bool secondBank;  // LEDs 7-12
};

// Sending order: per colour both banks to driver 0x22, then both to 0x44.
constexpr std::array<Register, 6> kRegisters = {{{0xAA, Component::Red, false},
                                                 {0xAD, Component::Red, true},
                                                 {0xAB, Component::Green, false},
                                                 {0xAE, Component::Green, true},
                                                 {0xAC, Component::Blue, false},
                                                 {0xAF, Component::Blue, true}}};

std::uint8_t ValueOf(std::span<const effects::LedColour> leds, std::size_t led, Component c) {
    if (led >= leds.size()) return 0;
    const effects::LedColour& colour = leds[led];
    const std::uint8_t component = c == Component::Red     ? colour.red
                                   : c == Component::Green ? colour.green
                                                           : colour.blue;
    return ScaledLedValue(component, colour.alpha);
}

HeadsetLedReport ReportOf(std::span<const effects::LedColour> leds, std::uint8_t driver,
                          const Register& reg) {
    HeadsetLedReport report{};
    report[0] = kReportId;
    report[1] = driver;
    report[2] = reg.address;
    const std::size_t first = reg.secondBank ? kFirstBankLeds : 0;
    const std::size_t count = reg.secondBank ? kSentLeds - kFirstBankLeds : kFirstBankLeds;
    for (std::size_t i = 0; i < count; ++i) report[4 + i] = ValueOf(leds, first + i, reg.component);
    // The second bank's seventh place repeats LED 6.
    if (reg.secondBank) report[10] = ValueOf(leds, kFirstBankLeds - 1, reg.component);
    return report;
}

}  // namespace

std::uint8_t ScaledLedValue(std::uint8_t component, std::uint8_t brightness) {
    return static_cast<std::uint8_t>(
        std::min<unsigned>((component * brightness) >> 8, kMaxLedValue));
}

std::array<HeadsetLedReport, kLedReportCount> BuildLedReports(
    std::span<const effects::LedColour> leds) {
    std::array<HeadsetLedReport, kLedReportCount> reports{};
    std::size_t next = 0;
    for (std::size_t pair = 0; pair < kRegisters.size(); pair += 2) {
        for (const std::uint8_t driver : kDrivers) {
            reports[next++] = ReportOf(leds, driver, kRegisters[pair]);
            reports[next++] = ReportOf(leds, driver, kRegisters[pair + 1]);
        }
    }
    return reports;
}

}  // namespace korvan::devices::headset
