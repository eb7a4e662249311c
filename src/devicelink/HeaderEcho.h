#pragma once
// HeaderEcho tells a command's reply from a late reply of the same command. Every device echoes
// the command code in byte 3 of a reply; some firmware also echoes the request's length and
// offset (bytes 4-6), and some does not. A device is held to the longer echo only for the
// commands it has been seen to give it on, per route, and only until it is connected again.
#include <array>
#include <atomic>
#include <cstdint>

namespace korvan::devicelink {

class HeaderEcho {
  public:
    enum class Route : std::uint8_t { Cable, Receiver };

    // Whether `reply`, whose byte 3 already echoes the request's command, answers `request`.
    // Both hold at least bytes 0-6. A reply whose header differs is accepted while the device has
    // not shown that it echoes the header for this command.
    bool Answers(Route route, const std::uint8_t* request, const std::uint8_t* reply);
    // Two replies of the command in a row did not echo the header: the device does not keep to
    // it reliably, and will no longer be held to it.
    void Unreliable(Route route, std::uint8_t command);
    // A new connection may be other firmware: everything learned is dropped.
    void Forget();

  private:
    enum State : std::uint8_t { kUnknown, kEchoes, kCommandOnly };
    std::atomic<std::uint8_t>& At(Route route, std::uint8_t command) {
        return states_[static_cast<std::size_t>(route)][command];
    }

    std::array<std::array<std::atomic<std::uint8_t>, 256>, 2> states_{};
};

}  // namespace korvan::devicelink
