#include "Recorder.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "Wire.h"
#include "platform/DebugLog.h"
#include "platform/Process.h"

namespace korvan::audiorecord {

Recorder::Recorder(std::filesystem::path busFolder)
    : folder_(std::move(busFolder)),
      socket_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}

void Recorder::OnMessage(const platform::BusMessage& message) {
    std::lock_guard lock(mutex_);
    if (message.name == kCommandName) {
        state_.ApplyCommand(message.wParam, message.lParam, message.data);
        platform::DebugOutputF("audiorecord: command %llu (%lld)",
                               static_cast<unsigned long long>(message.wParam),
                               static_cast<long long>(message.lParam));
    } else if (message.name == kCopyDataName && message.wParam == kKindStyleColour) {
        state_.ApplyStyleColour(message.data);
    } else {
        return;
    }
    changed_.Set();
}

bool Recorder::WantsCapture() const {
    std::lock_guard lock(mutex_);
    return state_.Capturing();
}

bool Recorder::QuitRequested() const {
    std::lock_guard lock(mutex_);
    return state_.QuitRequested();
}

bool Recorder::CheckLink() {
    std::lock_guard lock(mutex_);
    if (state_.Attached() && state_.PeerProcess() > 0 &&
        !platform::ProcessAlive(state_.PeerProcess())) {
        platform::DebugOutput("audiorecord: link's process ended");
        state_.LinkLost();
        changed_.Set();
    }
    return state_.Attached();
}

void Recorder::OnSamples(std::span<const float> samples) {
    assembler_.Add(samples,
                   [this](std::span<const float, kBlockSamples> block) { OnBlock(block); });
}

void Recorder::OnBlock(std::span<const float, kBlockSamples> block) {
    std::string peer;
    std::array<int, 3> levels{};
    {
        std::lock_guard lock(mutex_);
        if (!state_.Capturing()) return;
        peer = state_.Peer();
        levels = state_.Levels();
    }
    const SpectrumFrame frame = analyzer_.Analyze(block);
    Delivery delivery = Send(peer, kKindSpectrum, frame.bins);
    if (delivery == Delivery::Sent) {
        ++framesSent_;
        // The style colour, as bright as the sound is loud.
        std::array<std::int32_t, 6> colour{};
        for (std::size_t i = 0; i < 3; ++i)
            colour[i] = levels[i] * 255 / kMaxLevel * frame.loudness / 1000;
        colour[3] = frame.loudness;
        delivery = Send(peer, kKindColour, colour);
    }
    if (delivery == Delivery::Gone) {
        platform::DebugOutput("audiorecord: link gone; capture stops");
        std::lock_guard lock(mutex_);
        if (state_.Peer() == peer) state_.LinkLost();
        changed_.Set();
    }
}

Recorder::Delivery Recorder::Send(const std::string& peer, std::uint32_t kind,
                                  std::span<const std::int32_t> values) {
    const platform::BusMessage message{std::string(kCopyDataName), kind,
                                       static_cast<std::int64_t>(::getpid()), PackInts(values)};
    const auto bytes = platform::EncodeBusMessage(message);
    const std::string path = (folder_ / (peer + ".sock")).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return Delivery::Gone;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const ssize_t sent =
        ::sendto(socket_.Get(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (sent == static_cast<ssize_t>(bytes.size())) return Delivery::Sent;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS || errno == EINTR
               ? Delivery::Dropped
               : Delivery::Gone;
}

}  // namespace korvan::audiorecord
