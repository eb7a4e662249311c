/*
 * Serves one seqpacket listening socket through the Reactor. Open creates it and registers Accept,
 * which keeps each accepted client in clients_, keyed by its descriptor, and watches it so its
 * messages reach the handler. Broadcast and SendTo write to those clients. A send error other than
 * a full buffer drops the client, and so does a read that fails or a wake-up without POLLIN;
 * dropping unwatches the client and removes its entry.
 */
#include "devsim/CollectionSocket.h"

#include <poll.h>

#include <cerrno>
#include <system_error>

namespace korvan::devsim {

CollectionSocket::CollectionSocket(Reactor& reactor, std::filesystem::path path,
                                   MessageHandler handler)
    : reactor_(reactor), path_(std::move(path)), handler_(std::move(handler)) {}

CollectionSocket::~CollectionSocket() {
    // Each client is unwatched before the map is cleared, so the reactor keeps no callback for a
    // descriptor this object no longer holds.
    for (auto& [fd, client] : clients_) reactor_.Unwatch(fd);
    clients_.clear();
    if (listener_.Valid()) {
        reactor_.Unwatch(listener_.Get());
        listener_.Reset();
        std::error_code ignored;
        // Only a socket that Open created is removed, so a failed Open leaves any file at path_
        // alone.
        std::filesystem::remove(path_, ignored);
    }
}

bool CollectionSocket::Open(std::string* error) {
    listener_ = ListenSeqPacket(path_, error);
    if (!listener_.Valid()) return false;
    reactor_.Watch(listener_.Get(), [this](short) { Accept(); });
    return true;
}

void CollectionSocket::Broadcast(std::span<const std::uint8_t> message) {
    std::vector<int> failed;
    for (const auto& [fd, client] : clients_)
        if (!SendPacket(fd, message) && errno != EAGAIN && errno != EWOULDBLOCK)
            failed.push_back(fd);
    // A client that stopped reading only loses reports (as a full HID input queue does);
    // one whose connection broke is dropped.
    for (int fd : failed) Drop(fd);
}

void CollectionSocket::SendTo(int client, std::span<const std::uint8_t> message,
                              std::chrono::milliseconds wait) {
    if (!clients_.count(client)) return;
    for (;;) {
        if (SendPacket(client, message)) return;
        if (errno != EAGAIN && errno != EWOULDBLOCK) break;
        pollfd writable{client, POLLOUT, 0};
        // With a zero wait, or when poll times out or fails, the message is lost but the client
        // stays; only a hard send error reaches Drop.
        if (wait.count() <= 0 || ::poll(&writable, 1, static_cast<int>(wait.count())) != 1) return;
    }
    Drop(client);
}

void CollectionSocket::Accept() {
    // Loops until AcceptSeqPacket yields no descriptor, so one readiness report takes every
    // pending connection.
    for (;;) {
        UniqueFd client = AcceptSeqPacket(listener_.Get());
        if (!client.Valid()) return;
        const int fd = client.Get();
        clients_.emplace(fd, std::move(client));
        reactor_.Watch(fd, [this, fd](short revents) { OnClientReady(fd, revents); });
    }
}

void CollectionSocket::OnClientReady(int client, short revents) {
    if (revents & POLLIN) {
        auto message = ReceivePacket(client);
        if (message && !message->empty()) {
            handler_(*this, client, *message);
            return;
        }
        if (message) return;  // spurious wake-up
    }
    // Reached when a receive fails or the wake-up carried no POLLIN.
    Drop(client);
}

void CollectionSocket::Drop(int client) {
    reactor_.Unwatch(client);
    clients_.erase(client);
}

}  // namespace korvan::devsim
