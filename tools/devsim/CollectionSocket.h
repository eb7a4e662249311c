#pragma once
// The listening socket of one top-level collection in the bridge folder, with its connected
// clients. Every client receives every input report, as every open handle of a HID collection
// does. Destroying the object closes every connection and removes the socket file.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "devsim/Reactor.h"
#include "devsim/Socket.h"

namespace korvan::devsim {

class CollectionSocket {
  public:
    // Called on the loop thread for every message a client sends.
    using MessageHandler =
        std::function<void(CollectionSocket& self, int client, std::span<const std::uint8_t>)>;

    CollectionSocket(Reactor& reactor, std::filesystem::path path, MessageHandler handler);
    ~CollectionSocket();
    CollectionSocket(const CollectionSocket&) = delete;
    CollectionSocket& operator=(const CollectionSocket&) = delete;

    bool Open(std::string* error);
    void Broadcast(std::span<const std::uint8_t> message);
    // Sends to one client; with a wait, a full socket buffer is waited on up to that long
    // (control replies), without one the message is dropped (input reports).
    void SendTo(int client, std::span<const std::uint8_t> message,
                std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    std::size_t ClientCount() const { return clients_.size(); }
    const std::filesystem::path& Path() const { return path_; }

  private:
    void Accept();
    void OnClientReady(int client, short revents);
    void Drop(int client);

    Reactor& reactor_;
    std::filesystem::path path_;
    MessageHandler handler_;
    UniqueFd listener_;
    std::map<int, UniqueFd> clients_;
};

}  // namespace korvan::devsim
