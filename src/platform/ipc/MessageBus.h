#pragma once
// Cross-process application messages: the product's stand-in for registered window messages,
// broadcasts and WM_COPYDATA. Every endpoint is a Unix datagram socket in one private folder
// (mode 0700); a message travels by name, so two processes need not agree on numbers. Receivers
// accept only datagrams whose sender runs as the same user (kernel-supplied credentials).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/WorkerThread.h"

namespace korvan::platform {

struct BusMessage {
    std::string name;  // the registered message name, e.g. "KORVAN K7"
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    std::vector<std::uint8_t> data;  // optional payload (the WM_COPYDATA case)

    friend bool operator==(const BusMessage&, const BusMessage&) = default;
};

// Encoding of one datagram; exposed for tests. Decode refuses anything malformed.
std::vector<std::uint8_t> EncodeBusMessage(const BusMessage& message);
std::optional<BusMessage> DecodeBusMessage(const std::uint8_t* bytes, std::size_t size);

// The bus folder: $XDG_RUNTIME_DIR/korvan-k7, else /tmp/korvan-k7-<uid>. Created 0700.
std::filesystem::path DefaultBusFolder();
// The socket file of the endpoint `name` in `folder`.
std::filesystem::path BusSocketPath(const std::filesystem::path& folder, const std::string& name);
// Whether a process listens on the endpoint now: its socket takes a connection. A socket file
// left by a process that ended refuses it.
bool BusEndpointAnswers(const std::filesystem::path& folder, const std::string& name);

// A named endpoint that receives messages on a thread of its own and hands each one to the
// handler (which typically posts it to the UI thread).
class BusEndpoint {
  public:
    using Handler = std::function<void(BusMessage)>;

    // Binds "<folder>/<name>.sock"; nullptr when the folder or socket cannot be set up, or when
    // another process listens under that name (a socket left by one that ended is replaced).
    static std::unique_ptr<BusEndpoint> Open(const std::filesystem::path& folder,
                                             const std::string& name, Handler handler);
    ~BusEndpoint();
    BusEndpoint(const BusEndpoint&) = delete;
    BusEndpoint& operator=(const BusEndpoint&) = delete;

    const std::filesystem::path& SocketPath() const { return path_; }

  private:
    BusEndpoint(int fd, std::filesystem::path path, Handler handler);
    void ReceiveLoop(Event& stop);

    int fd_;
    std::filesystem::path path_;
    Handler handler_;
    WorkerThread thread_{"bus receiver"};
};

// What became of a message. Sending never blocks (the UI thread sends): a receiver that does
// not read, and whose queue is full, does not get the message (Full).
enum class BusDelivery { Delivered, Full, Gone };

// Sends to one endpoint by name; Gone when nobody listens there.
BusDelivery DeliverBusMessage(const std::filesystem::path& folder, const std::string& endpoint,
                              const BusMessage& message);
// The same; true when the endpoint took the message.
bool SendBusMessage(const std::filesystem::path& folder, const std::string& endpoint,
                    const BusMessage& message);
// Sends to every endpoint in the folder except `exceptEndpoint`; returns how many took it.
// Socket files left by processes that ended are removed on the way.
int BroadcastBusMessage(const std::filesystem::path& folder, const BusMessage& message,
                        const std::string& exceptEndpoint = {});

}  // namespace korvan::platform
