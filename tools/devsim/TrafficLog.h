#pragma once
// A bounded record of every report that crossed the bridge, in both directions, with the time
// it was received or sent. Thread-safe: the bridge thread appends, anyone reads.
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "devsim/DeviceTypes.h"

namespace korvan::devsim {

enum class Direction { ToDevice, ToHost };

struct TrafficRecord {
    std::chrono::steady_clock::time_point time;
    DeviceKind device;
    Route route;
    int collection;
    Direction direction;
    char type;  // bridge message type: 'O' output, 'I' input, 'F' / 'G' feature
    std::vector<std::uint8_t> bytes;
};

class TrafficLog {
  public:
    explicit TrafficLog(std::size_t capacity = 20000) : capacity_(capacity) {}

    void Add(TrafficRecord record);
    std::vector<TrafficRecord> Snapshot() const;
    void Clear();

    // One line per record: seconds since `origin`, device/route, collection, direction, bytes.
    static std::string Format(const TrafficRecord& record,
                              std::chrono::steady_clock::time_point origin);

  private:
    mutable std::mutex mutex_;
    std::deque<TrafficRecord> records_;
    std::size_t capacity_;
};

// Hex bytes separated by spaces, 32 to a line when `wrap`.
std::string HexBytes(const std::vector<std::uint8_t>& bytes, bool wrap = false);

}  // namespace korvan::devsim
