#include "devsim/TrafficLog.h"

#include <cstdio>

namespace korvan::devsim {

void TrafficLog::Add(TrafficRecord record) {
    std::lock_guard lock(mutex_);
    if (records_.size() == capacity_) records_.pop_front();
    records_.push_back(std::move(record));
}

std::vector<TrafficRecord> TrafficLog::Snapshot() const {
    std::lock_guard lock(mutex_);
    return {records_.begin(), records_.end()};
}

void TrafficLog::Clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

std::string TrafficLog::Format(const TrafficRecord& record,
                               std::chrono::steady_clock::time_point origin) {
    const double seconds = std::chrono::duration<double>(record.time - origin).count();
    char head[96];
    std::snprintf(head, sizeof head, "%10.6f %s/%s col%02d %s %c ", seconds,
                  std::string(NameOf(record.device)).c_str(),
                  std::string(NameOf(record.route)).c_str(), record.collection,
                  record.direction == Direction::ToDevice ? "->" : "<-", record.type);
    return head + HexBytes(record.bytes);
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes, bool wrap) {
    std::string out;
    out.reserve(bytes.size() * 3);
    char cell[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(cell, sizeof cell, "%02x", bytes[i]);
        if (i > 0) out += (wrap && i % 32 == 0) ? '\n' : ' ';
        out += cell;
    }
    return out;
}

}  // namespace korvan::devsim
