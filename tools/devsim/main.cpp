// korvan-devsim: serves the virtual devices over the bridge folder (serve) and drives a running
// simulator through its control socket (ctl).
#include <poll.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "devsim/BridgeFolder.h"
#include "devsim/ControlCommands.h"
#include "devsim/Simulator.h"
#include "devsim/Socket.h"

namespace {

using namespace korvan::devsim;

constexpr std::size_t kMaxReplyChunk = 64 * 1024;

int Usage() {
    std::cerr << "usage:\n"
                 "  korvan-devsim serve [--dir D] [--latency-ms N] [--devices keyboard,mouse,...]\n"
                 "                      [--routes cable,receiver] [--echo header|command]\n"
                 "  korvan-devsim ctl [--dir D] <command...>   (korvan-devsim ctl help)\n";
    return 2;
}

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) items.push_back(item);
    return items;
}

struct ServeOptions {
    SimulatorOptions simulator;
    std::vector<DeviceKind> devices{std::begin(kAllDevices), std::end(kAllDevices)};
    std::vector<Route> routes{Route::Cable};
};

std::optional<ServeOptions> ParseServe(const std::vector<std::string>& args) {
    ServeOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--dir" && hasValue) {
            options.simulator.folder = args[++i];
        } else if (args[i] == "--latency-ms" && hasValue) {
            try {
                options.simulator.latency = std::chrono::milliseconds(std::stoi(args[++i]));
            } catch (const std::exception&) {
                return std::nullopt;
            }
        } else if (args[i] == "--devices" && hasValue) {
            options.devices.clear();
            for (const auto& name : SplitList(args[++i])) {
                const auto device = ParseDevice(name);
                if (!device) return std::nullopt;
                options.devices.push_back(*device);
            }
        } else if (args[i] == "--routes" && hasValue) {
            options.routes.clear();
            for (const auto& name : SplitList(args[++i])) {
                const auto route = ParseRoute(name);
                if (!route) return std::nullopt;
                options.routes.push_back(*route);
            }
        } else if (args[i] == "--echo" && hasValue) {
            // command: replies repeat only the command code, as some firmware does
            const std::string& style = args[++i];
            if (style == "header") {
                options.simulator.echo = EchoStyle::Header;
            } else if (style == "command") {
                options.simulator.echo = EchoStyle::Command;
            } else {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    return options;
}

int Serve(const std::vector<std::string>& args) {
    const auto options = ParseServe(args);
    if (!options) return Usage();
    // The signals are taken with sigwait below; every thread started from here inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    Simulator simulator;
    std::string error;
    if (!simulator.Start(options->simulator, &error)) {
        std::cerr << "korvan-devsim: " << error << "\n";
        return 1;
    }
    for (DeviceKind device : options->devices)
        for (Route route : options->routes)
            if (HasRoute(device, route)) simulator.Plug(device, route);
    std::cout << "korvan-devsim serving " << simulator.Folder().string() << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    simulator.Stop();
    return 0;
}

int Control(std::vector<std::string> args) {
    std::filesystem::path folder = DefaultBridgeFolder();
    if (args.size() >= 2 && args[0] == "--dir") {
        folder = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return Usage();
    std::string line;
    for (const auto& arg : args) line += (line.empty() ? "" : " ") + arg;

    const UniqueFd socket = ConnectSeqPacket(folder / kControlSocketName);
    if (!socket.Valid()) {
        std::cerr << "korvan-devsim: no simulator at " << folder.string() << "\n";
        return 1;
    }
    if (!SendPacket(socket.Get(),
                    std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()))) {
        std::cerr << "korvan-devsim: cannot send the command\n";
        return 1;
    }
    std::string reply;
    for (;;) {
        pollfd ready{socket.Get(), POLLIN, 0};
        if (::poll(&ready, 1, 10000) != 1) break;
        const auto chunk = ReceivePacket(socket.Get(), kMaxReplyChunk);
        if (!chunk || chunk->empty()) break;
        reply.append(chunk->begin() + 1, chunk->end());
        if ((*chunk)[0] == 'E') break;
    }
    std::cout << reply << (reply.empty() || reply.back() == '\n' ? "" : "\n");
    return reply.rfind("ok", 0) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "serve") return Serve(args);
    if (command == "ctl") return Control(args);
    return Usage();
}
