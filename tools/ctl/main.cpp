// korvanctl: drives the running KORVAN K7 program from the command line.
#include <signal.h>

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
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // Blocked before any thread starts, so only the wait below takes them.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    std::mutex out;
    ctl::ControlClient client(bus, [&](const std::string& payload) {
        std::lock_guard guard(out);
        if (line.json) {
            std::cout << payload << std::endl;
            return;
        }
        Json::Value event;
        if (const auto reply = ctl::DecodeReply("{\"ok\":true,\"result\":" + payload + "}"))
            event = reply->result;
        std::cout << (event.isObject() && event["text"].isString() ? event["text"].asString()
                                                                   : payload)
                  << std::endl;
    });
    if (!client.Ready()) return Fail(ExitCode::NoProgram, "the message bus is not available");
    bool noProgram = false;
    const std::optional<ctl::Reply> reply = client.Ask(line.request, kReplyDeadline, &noProgram);
    if (!reply)
        return noProgram ? Fail(ExitCode::NoProgram,
                                "KORVAN K7 does not run: start it, or use korvanctl --start watch")
                         : Fail(ExitCode::Refused, "no answer from KORVAN K7");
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
        const int signal = sigtimedwait(&stop, nullptr, &second);
        if (signal == SIGINT || signal == SIGTERM) return 0;
        if (!client.ProgramRuns()) {
            std::lock_guard guard(out);
            return Fail(ExitCode::NoProgram, "KORVAN K7 has ended");
        }
    }
}

int Run(const ctl::CommandLine& line) {
    const std::filesystem::path bus = platform::DefaultBusFolder();
    if (line.start) {
        ctl::ControlClient probe(bus);
        if (!probe.ProgramRuns() && !ctl::StartProgram(bus, kStartDeadline))
            return Fail(ExitCode::NoProgram, "KORVAN K7 could not be started");
    }
    if (line.request.command == "watch") return Watch(line, bus);
    ctl::ControlClient client(bus);
    if (!client.Ready()) return Fail(ExitCode::NoProgram, "the message bus is not available");
    bool noProgram = false;
    const std::optional<ctl::Reply> reply = client.Ask(line.request, kReplyDeadline, &noProgram);
    if (!reply) {
        if (noProgram)
            return Fail(ExitCode::NoProgram,
                        "KORVAN K7 does not run: start it, or add --start to start it in the tray");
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
