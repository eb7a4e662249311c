#pragma once
// Debugger output: diagnostic lines that carry no behaviour. Silent unless a sink is installed
// (the program installs one when KORVAN_DEBUG is set; tests install a capturing sink).
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::platform {

using DebugSink = std::function<void(std::string_view line)>;

// Writes one diagnostic line to the installed sink, if any. Thread-safe.
void DebugOutput(std::string_view line);
// printf-style convenience for the lines that carry numbers.
void DebugOutputF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True when a sink is installed, so callers can skip formatting work.
bool DebugEnabled();
// Installs a sink and returns the previous one.
DebugSink SetDebugSink(DebugSink sink);
// Installs the stderr sink when the environment asks for it (KORVAN_DEBUG=1).
void InstallDebugSinkFromEnvironment();

// Collects every line written while it lives; restores the previous sink afterwards.
class ScopedDebugCapture {
  public:
    ScopedDebugCapture();
    ~ScopedDebugCapture();
    ScopedDebugCapture(const ScopedDebugCapture&) = delete;
    ScopedDebugCapture& operator=(const ScopedDebugCapture&) = delete;

    std::vector<std::string> Lines() const;
    bool Contains(std::string_view text) const;
    std::size_t Count(std::string_view text) const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    DebugSink previous_;
};

}  // namespace korvan::platform
