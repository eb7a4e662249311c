#pragma once
// Report descriptors and a small firmware model for the device-link tests: a boot keyboard, the
// four-collection interface the keyboard and mouse expose (keyboard, media keys, event codes,
// 64-byte commands) and a single-collection headset, plus a responder that answers command
// frames from per-command memory with faults on demand.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "devicelink/DeviceChannel.h"
#include "platform/hid/VirtualHidBackend.h"

namespace korvan::devicelink::testing {

using Bytes = std::vector<std::uint8_t>;

// HID 1.11 appendix B.1: modifiers, reserved byte, six key codes; five LEDs out.
inline const Bytes kBootKeyboard = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0};

// Interface 1 of the keyboard and the mouse: col01 keyboard (id 1), col02 media keys (id 2),
// col03 event codes (id 3, one 16-bit selector), col04 commands (id 4, 63 bytes each way).
inline const Bytes kVendorInterface = {
    // keyboard
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00,
    0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x75, 0x08, 0x95, 0x01, 0x81, 0x01, 0x19, 0x00,
    0x29, 0x65, 0x15, 0x00, 0x25, 0x65, 0x75, 0x08, 0x95, 0x06, 0x81, 0x00, 0xC0,
    // media keys
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02, 0x19, 0x00, 0x2A, 0x3C, 0x02, 0x15, 0x00, 0x26,
    0x3C, 0x02, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0,
    // event codes
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x03, 0x19, 0x00, 0x2A, 0xFF, 0x07, 0x15, 0x00, 0x26,
    0xFF, 0x07, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0,
    // commands
    0x06, 0x1C, 0xFF, 0x09, 0x92, 0xA1, 0x01, 0x85, 0x04, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
    0x95, 0x3F, 0x09, 0x00, 0x81, 0x02, 0x09, 0x00, 0x91, 0x02, 0xC0};

// The headset's only collection: consumer control with the 64-byte command reports.
inline const Bytes kHeadsetInterface = {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x04, 0x15,
                                        0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F, 0x09,
                                        0x00, 0x81, 0x02, 0x09, 0x00, 0x91, 0x02, 0xC0};

// A firmware model: writes land in per-command memory, reads come back from it; every reply
// echoes the request's header (or only its command code, bytes 4-6 left 0) with status 0.
// Faults are scripted per frame.
class FakeFirmware {
  public:
    struct Fault {
        std::uint8_t status = 0;              // reply status byte
        std::optional<std::uint8_t> command;  // reply command byte instead of the echo
        bool silent = false;                  // no reply at all
        std::vector<Bytes> extraBefore;       // reports sent ahead of the reply
        bool unplug = false;                  // the device disappears on this frame
        std::size_t cut = 0;                  // the reply is cut to this many bytes
    };

    FakeFirmware() : memory_(256, Bytes(8192, 0)) {}

    // Memory of a command: reads of 0x05 and writes of 0x06 share the config area, and so on.
    Bytes& Memory(Command command) { return memory_[Area(static_cast<std::uint8_t>(command))]; }
    void SetLinkUp(bool up) { linkUp_ = up; }
    // Firmware that echoes only the command code, as much as the protocol promises.
    void EchoCommandOnly(bool only) { commandOnly_ = only; }
    // A fault for the frame with this 0-based index (counted over every frame received).
    void FaultAt(std::size_t frame, Fault fault) {
        std::lock_guard lock(mutex_);
        faults_[frame] = std::move(fault);
    }
    std::size_t Frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }

    void Attach(std::shared_ptr<platform::VirtualHidDevice> device) {
        std::weak_ptr<platform::VirtualHidDevice> weak = device;
        device->SetResponder([this, weak](std::span<const std::uint8_t> out) {
            std::vector<Bytes> replies;
            Fault fault;
            {
                std::lock_guard lock(mutex_);
                if (auto it = faults_.find(frames_); it != faults_.end()) fault = it->second;
                ++frames_;
            }
            if (fault.unplug) {
                if (auto device = weak.lock()) device->Unplug();
                return replies;
            }
            replies = fault.extraBefore;
            if (fault.silent) return replies;
            replies.push_back(Answer(out, fault));
            return replies;
        });
    }

  private:
    static std::uint8_t Area(std::uint8_t command) {
        switch (command) {
            case 0x05:
                return 0x06;
            case 0x07:
                return 0x09;
            case 0x0A:
                return 0x0B;
            default:
                return command;
        }
    }

    Bytes Answer(std::span<const std::uint8_t> out, const Fault& fault) {
        Bytes reply(64, 0);
        std::copy_n(out.begin(), 8, reply.begin());
        const std::uint8_t command = out[3];
        const std::size_t length = out[4];
        const std::size_t offset = out[5] | out[6] << 8;
        Bytes& memory = memory_[Area(command)];
        if (offset + length > memory.size()) {
            reply[7] = 0xFE;
            return reply;
        }
        const bool isWrite = command == 0x06 || command == 0x09 || command == 0x0B ||
                             command == 0x12 || command == 0x15 || command == 0x17 ||
                             command == 0x27 || command == 0x28;
        if (isWrite)
            std::copy_n(out.begin() + 8, length,
                        memory.begin() + static_cast<std::ptrdiff_t>(offset));
        else if (command == 0xAA)
            reply[8] = linkUp_ ? 0xFF : 0x00;
        else
            std::copy_n(memory.begin() + static_cast<std::ptrdiff_t>(offset),
                        std::min<std::size_t>(length, 56), reply.begin() + 8);
        reply[7] = fault.status;
        if (commandOnly_) std::fill_n(reply.begin() + 4, 3, 0);
        if (fault.command) reply[3] = *fault.command;
        if (fault.cut) reply.resize(fault.cut);
        return reply;
    }

    mutable std::mutex mutex_;
    std::vector<Bytes> memory_;
    std::map<std::size_t, Fault> faults_;
    std::size_t frames_ = 0;
    bool linkUp_ = true;
    std::atomic<bool> commandOnly_ = false;
};

}  // namespace korvan::devicelink::testing
