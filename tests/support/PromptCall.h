#pragma once
// For calls that must not wait on what another user may put in a file's place (a FIFO): runs the
// call on a thread of its own and says whether it returned within a deadline. A call stuck in
// opening the FIFO is released by opening the FIFO's other end, so a failing test still ends and
// leaves no thread behind.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

namespace korvan::test {

inline bool ReturnsPromptly(const std::function<void()>& call, const std::filesystem::path& fifo,
                            std::chrono::milliseconds deadline = std::chrono::seconds(5)) {
    std::promise<void> returned;
    std::future<void> done = returned.get_future();
    std::thread caller([&] {
        call();
        returned.set_value();
    });
    const bool inTime = done.wait_for(deadline) == std::future_status::ready;
    int writer = -1;
    if (!inTime) writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    caller.join();
    if (writer >= 0) ::close(writer);
    return inTime;
}

}  // namespace korvan::test
