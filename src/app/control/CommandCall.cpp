#include "app/control/CommandCall.h"

#include "app/MainWnd.h"
#include "devices/DeviceBase.h"

namespace korvan::app::control {

namespace {

constexpr std::uint32_t kWaitPollMs = 20;

unsigned KindBit(const devices::CTarnisUSBDevice& device) {
    return 1u << static_cast<unsigned>(device.Product());
}

std::string Names(const std::vector<devices::CTarnisUSBDevice*>& devices) {
    std::string out;
    for (const devices::CTarnisUSBDevice* device : devices) {
        if (!out.empty()) out += ", ";
        out += DeviceWord(*device);
    }
    return out;
}

}  // namespace

std::string_view DeviceWord(const devices::CTarnisUSBDevice& device) {
    const auto index = static_cast<std::size_t>(device.Product());
    return index < std::size(ctl::kDeviceWords) ? ctl::kDeviceWords[index] : "device";
}

bool IsAttached(devices::CTarnisUSBDevice& device) {
    return device.CommandChannel().IsOpen();
}

CommandCall::CommandCall(ctl::Request request, const ctl::CommandSpec& row, CMainWnd& window,
                         skin::IMessageLoop& loop, FinishFn finish)
    : request_(std::move(request)),
      row_(row),
      window_(window),
      loop_(loop),
      finish_(std::move(finish)) {}

CommandCall::~CommandCall() {
    StopWaiting();
}

const std::string& CommandCall::Argument(std::size_t index) const {
    static const std::string kNone;
    return index < request_.arguments.size() ? request_.arguments[index] : kNone;
}

std::optional<std::string> CommandCall::Option(std::string_view name) const {
    const auto it = request_.options.find(std::string(name));
    if (it == request_.options.end()) return std::nullopt;
    return it->second;
}

devices::CTarnisUSBDevice* CommandCall::Device() {
    if (!device_) device_ = Resolve();
    return *device_;
}

devices::CTarnisUSBDevice* CommandCall::Resolve() {
    DeviceHost* host = window_.Devices();
    std::vector<devices::CTarnisUSBDevice*> attached;
    if (host) {
        for (devices::CTarnisUSBDevice* device : host->AllDevices())
            if (IsAttached(*device)) attached.push_back(device);
    }
    if (!request_.device.empty()) {
        for (devices::CTarnisUSBDevice* device : attached) {
            if (DeviceWord(*device) != request_.device) continue;
            if (!(row_.devices & KindBit(*device))) {
                Refuse("'" + request_.command + "' does not serve the " + request_.device +
                       ": see korvanctl " + request_.command + " --help");
                return nullptr;
            }
            return device;
        }
        Refuse("the " + request_.device + " is not attached: plug it in, or name another " +
               "device with --device" +
               (attached.empty() ? std::string() : " (attached: " + Names(attached) + ")"));
        return nullptr;
    }
    std::vector<devices::CTarnisUSBDevice*> served;
    for (devices::CTarnisUSBDevice* device : attached)
        if (row_.devices & KindBit(*device)) served.push_back(device);
    if (served.size() == 1) return served.front();
    if (served.empty()) {
        Refuse("no device that '" + request_.command + "' serves is attached" +
               (attached.empty() ? std::string(": plug one in")
                                 : " (attached: " + Names(attached) + ")"));
        return nullptr;
    }
    Refuse("several devices are attached (" + Names(served) + "): name one with --device");
    return nullptr;
}

void CommandCall::Done(Json::Value result, std::string text) {
    Finish(ctl::Reply{ctl::ExitCode::Done, std::move(result), std::move(text)});
}

void CommandCall::Refuse(std::string reason) {
    Finish(ctl::Reply{ctl::ExitCode::Refused, Json::Value(), std::move(reason)});
}

void CommandCall::RefuseWithNotices(std::string fallback) {
    if (answers_.told.empty()) return Refuse(std::move(fallback));
    std::string reason;
    for (const std::string& told : answers_.told) {
        if (!reason.empty()) reason += "\n";
        reason += told;
    }
    Refuse(std::move(reason));
}

void CommandCall::When(std::function<bool()> ready, std::function<void()> then, std::string late,
                       std::chrono::milliseconds deadline) {
    StopWaiting();
    const std::uint64_t end = loop_.Now() + static_cast<std::uint64_t>(deadline.count());
    std::weak_ptr<CommandCall> weak = weak_from_this();
    waitTimer_ = loop_.SetTimer(kWaitPollMs, [weak, ready = std::move(ready),
                                              then = std::move(then), late = std::move(late), end] {
        const std::shared_ptr<CommandCall> self = weak.lock();
        if (!self) return;
        if (self->finished_) return self->StopWaiting();
        if (ready()) {
            self->StopWaiting();
            then();
        } else if (self->loop_.Now() >= end) {
            self->StopWaiting();
            self->Refuse(late);
        }
    });
}

void CommandCall::StopWaiting() {
    if (waitTimer_) loop_.KillTimer(*std::exchange(waitTimer_, std::nullopt));
}

void CommandCall::Finish(const ctl::Reply& reply) {
    if (finished_) return;
    finished_ = true;
    StopWaiting();
    if (finish_) finish_(reply);
}

}  // namespace korvan::app::control
