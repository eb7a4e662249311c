// korvanctl: drives the running KORVAN K7 program from the command line.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <mutex>

#include "ctl/CommandLine.h"
#include "ctl/ControlClient.h"
#include "ctl/HelpText.h"
#include "platform/ipc/MessageBus.h"

namespace {

using namespace korvan;
using ctl::ExitCode;
using namespace std::chrono_literals;

constexpr auto kReplyDeadline = 120s;
constexpr auto kStartDeadline = 20s;
constexpr const char* kProgramEnded = "the program ended while the command ran";

int Code(ExitCode code) {
    return static_cast<int>(code);
}

int Fail(ExitCode code, const std::string& message) {
    std::cerr << "korvanctl: " << message << "\n";
    return Code(code);
}

std::string WithNewline(std::string text) {
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
}

// Ended by a signal, korvanctl runs no destructor, so its endpoint's socket file would stay
// behind for every broadcast to walk. The handler removes it (unlink is async-signal-safe) and
// then ends the process as the signal would have.
class RemoveEndpointOnSignal {
  public:
    static void Install(const std::filesystem::path& socket) {
        const std::string text = socket.string();
        if (text.size() >= path_.size()) return;
        std::copy(text.begin(), text.end(), path_.begin());
        path_[text.size()] = '\0';
        struct sigaction action {};
        action.sa_handler = &OnSignal;
        action.sa_flags = SA_RESETHAND;  // the signal's own action when raised again
        sigemptyset(&action.sa_mask);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            sigaction(signal, &action, nullptr);
    }

  private:
    static void OnSignal(int signal) {
        ::unlink(path_.data());
        ::raise(signal);  // delivered once the handler returns
    }
    // Written once before the handlers are installed; a handler can reach nothing else.
    static inline std::array<char, 108> path_{};
};

int ShowHelp(const ctl::CommandLine& line) {
    if (line.command)
        std::cout << ctl::CommandHelp(*line.command);
    else if (!line.helpTopic.empty())
        std::cout << "usage:\n" << ctl::GroupHelp(line.helpTopic);
    else
        std::cout << ctl::GeneralHelp();
    return 0;
}

int PrintReply(const ctl::Reply& reply, bool json) {
    if (json) {
        std::cout << ctl::EncodeReply(reply) << "\n";
    } else if (reply.status == ExitCode::Done) {
        std::cout << WithNewline(reply.text);
    } else {
        std::cerr << "korvanctl: " << WithNewline(reply.text);
    }
    return Code(reply.status);
}

// Prints events until SIGINT or SIGTERM, or until the program is gone.
int Watch(const ctl::CommandLine& line, const std::filesystem::path& bus) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGCONT);  // still continues the process; the wait below learns of it
    // Blocked before any thread starts, so only the wait below takes them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::mutex out;
    ctl::ControlClient client(bus, [&](const std::string& payload) {
        std::lock_guard guard(out);
        if (line.json) {
            std::cout << payload << std::endl;
            return;
        }
        const std::optional<Json::Value> event = ctl::DecodeEvent(payload);
        std::cout << (event && (*event)["text"].isString() ? (*event)["text"].asString() : payload)
                  << std::endl;
    });
    if (!client.Ready()) return Fail(ExitCode::NoProgram, "the message bus is not available");
    ctl::AskFailure failure{};
    const std::optional<ctl::Reply> reply = client.Ask(line.request, kReplyDeadline, &failure);
    if (!reply) {
        switch (failure) {
            case ctl::AskFailure::NoProgram:
                return Fail(ExitCode::NoProgram,
                            "KORVAN K7 does not run: start it, or use korvanctl --start watch");
            case ctl::AskFailure::ProgramEnded:
                return Fail(ExitCode::NoProgram, kProgramEnded);
            case ctl::AskFailure::NoAnswer:
                break;
        }
        return Fail(ExitCode::Refused, "no answer from KORVAN K7");
    }
    if (reply->status != ExitCode::Done) return PrintReply(*reply, line.json);
    {
        // The answer first (a script knows from it that events will follow), then the events.
        std::lock_guard guard(out);
        if (line.json)
            std::cout << ctl::EncodeReply(*reply) << std::endl;
        else
            std::cerr << WithNewline(reply->text);
    }
    for (;;) {
        const timespec second{1, 0};
        const int signal = sigtimedwait(&signals, nullptr, &second);
        if (signal == SIGINT || signal == SIGTERM) return 0;
        if (signal == SIGCONT) {
            // Stopped (Ctrl+Z), the events meanwhile were lost, and after a while the program
            // stopped sending them: watch again.
            std::lock_guard guard(out);
            std::cerr << "korvanctl: events while korvanctl was stopped were missed" << std::endl;
            client.Post(line.request);
        }
        if (!client.ProgramRuns()) {
            std::lock_guard guard(out);
            return Fail(ExitCode::NoProgram, "KORVAN K7 has ended");
        }
    }
}

int Run(const ctl::CommandLine& line) {
    const std::filesystem::path bus = platform::DefaultBusFolder();
    RemoveEndpointOnSignal::Install(
        platform::BusSocketPath(bus, ctl::ControlClient::EndpointName()));
    if (line.start) {
        if (!ctl::ProgramRuns(bus) && !ctl::StartProgram(bus, kStartDeadline))
            return Fail(ExitCode::NoProgram, "KORVAN K7 could not be started");
    }
    if (line.request.command == "watch") return Watch(line, bus);
    ctl::ControlClient client(bus);
    if (!client.Ready()) return Fail(ExitCode::NoProgram, "the message bus is not available");
    ctl::AskFailure failure{};
    const std::optional<ctl::Reply> reply = client.Ask(line.request, kReplyDeadline, &failure);
    if (!reply) {
        switch (failure) {
            case ctl::AskFailure::NoProgram:
                return Fail(
                    ExitCode::NoProgram,
                    "KORVAN K7 does not run: start it, or add --start to start it in the tray");
            case ctl::AskFailure::ProgramEnded:
                return Fail(ExitCode::NoProgram, kProgramEnded);
            case ctl::AskFailure::NoAnswer:
                break;
        }
        return Fail(ExitCode::Refused,
                    "no answer from KORVAN K7 within two minutes: see whether it shows a message");
    }
    return PrintReply(*reply, line.json);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    auto parsed = ctl::ParseCommandLine(args, here);
    if (auto* usage = std::get_if<ctl::UsageError>(&parsed))
        return Fail(ExitCode::Usage, usage->message);
    const ctl::CommandLine& line = std::get<ctl::CommandLine>(parsed);
    switch (line.action) {
        case ctl::CommandLine::Action::Help:
            return ShowHelp(line);
        case ctl::CommandLine::Action::Version:
            std::cout << "korvanctl " << KORVAN_VERSION << "\n";
            return 0;
        case ctl::CommandLine::Action::ManPage:
            std::cout << ctl::ManPage(KORVAN_VERSION);
            return 0;
        case ctl::CommandLine::Action::BashCompletion:
            std::cout << ctl::BashCompletion();
            return 0;
        case ctl::CommandLine::Action::Run:
            break;
    }
    return Run(line);
}
