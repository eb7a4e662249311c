#pragma once
// The one way stored-data operations report how they went: a status and, for anything but a
// plain success, the reason in words (logged, and shown where a person needs to act on it).
#include <string>
#include <utility>

namespace korvan::storage {

enum class StoreStatus {
    Ok,           // done; the reason may note a recovery (e.g. restored from the last good copy)
    Missing,      // the file or the thing asked for does not exist
    Damaged,      // the file exists but is empty or does not parse
    Refused,      // the input or the request was not accepted; nothing was changed
    WriteFailed,  // the file could not be written; the old file is as it was
};

class StoreResult {
  public:
    StoreResult() = default;

    static StoreResult Ok(std::string note = {}) { return {StoreStatus::Ok, std::move(note)}; }
    static StoreResult Missing(std::string reason) {
        return {StoreStatus::Missing, std::move(reason)};
    }
    static StoreResult Damaged(std::string reason) {
        return {StoreStatus::Damaged, std::move(reason)};
    }
    static StoreResult Refused(std::string reason) {
        return {StoreStatus::Refused, std::move(reason)};
    }
    static StoreResult WriteFailed(std::string reason) {
        return {StoreStatus::WriteFailed, std::move(reason)};
    }

    StoreStatus Status() const { return status_; }
    const std::string& Reason() const { return reason_; }
    bool IsOk() const { return status_ == StoreStatus::Ok; }
    explicit operator bool() const { return IsOk(); }

  private:
    StoreResult(StoreStatus status, std::string reason)
        : status_(status), reason_(std::move(reason)) {}

    StoreStatus status_ = StoreStatus::Ok;
    std::string reason_;
};

// A value together with how it was obtained.
template <typename T>
struct Stored {
    StoreResult result;
    T value{};
};

}  // namespace korvan::storage
