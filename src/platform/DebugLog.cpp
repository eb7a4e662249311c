#include "platform/DebugLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace korvan::platform {
namespace {

std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}
// The one process-wide sink; shared_ptr so a line in flight survives a concurrent swap.
std::shared_ptr<DebugSink>& SinkSlot() {
    static std::shared_ptr<DebugSink> sink;
    return sink;
}
std::atomic<bool> g_enabled{false};

}  // namespace

void DebugOutput(std::string_view line) {
    if (!g_enabled.load(std::memory_order_acquire)) return;
    std::shared_ptr<DebugSink> sink;
    {
        std::lock_guard lock(SinkMutex());
        sink = SinkSlot();
    }
    if (sink && *sink) (*sink)(line);
}

void DebugOutputF(const char* format, ...) {
    if (!DebugEnabled()) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    DebugOutput(buffer);
}

bool DebugEnabled() {
    return g_enabled.load(std::memory_order_acquire);
}

DebugSink SetDebugSink(DebugSink sink) {
    std::lock_guard lock(SinkMutex());
    DebugSink previous = SinkSlot() ? *SinkSlot() : DebugSink{};
    const bool enabled = static_cast<bool>(sink);
    SinkSlot() = enabled ? std::make_shared<DebugSink>(std::move(sink)) : nullptr;
    g_enabled.store(enabled, std::memory_order_release);
    return previous;
}

void InstallDebugSinkFromEnvironment() {
    const char* flag = std::getenv("KORVAN_DEBUG");
    if (flag == nullptr || *flag == '\0' || *flag == '0') return;
    SetDebugSink([](std::string_view line) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    });
}

ScopedDebugCapture::ScopedDebugCapture() {
    previous_ = SetDebugSink([this](std::string_view line) {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
    });
}

ScopedDebugCapture::~ScopedDebugCapture() {
    SetDebugSink(std::move(previous_));
}

std::vector<std::string> ScopedDebugCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool ScopedDebugCapture::Contains(std::string_view text) const {
    return Count(text) > 0;
}

std::size_t ScopedDebugCapture::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& line : lines_)
        if (line.find(text) != std::string::npos) ++count;
    return count;
}

}  // namespace korvan::platform
