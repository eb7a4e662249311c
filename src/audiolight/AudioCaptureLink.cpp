#include "audiolight/AudioCaptureLink.h"

#include "catalog/DeviceCatalog.h"
#include "platform/DebugLog.h"
#include "platform/Process.h"
#include "storage/SharedFiles.h"

namespace korvan::audiolight {
namespace {

std::vector<std::uint16_t> TableKinds() {
    std::vector<std::uint16_t> kinds;
    for (const auto& row : catalog::kInterfaceRows)
        kinds.push_back(static_cast<std::uint16_t>(row.kind));
    return kinds;
}

}  // namespace

AudioLinkConfig AudioLinkConfig::ForSystem(const std::filesystem::path& busFolder,
                                           const std::filesystem::path& recorderProgram,
                                           const std::filesystem::path& userDataFolder,
                                           const std::filesystem::path& programDataFolder) {
    AudioLinkConfig config;
    config.busFolder = busFolder;
    config.channel = std::make_unique<BusRecorderChannel>(busFolder);
    config.process = std::make_unique<SystemRecorderProcess>(recorderProgram, busFolder);
    config.userStyleFile = userDataFolder / storage::kAudioStyleFileName;
    config.defaultStyleFile = programDataFolder / "DefaultData" / storage::kAudioStyleFileName;
    return config;
}

AudioCaptureLink::AudioCaptureLink(skin::IMessageLoop& loop, IAudioLightTargets& targets,
                                   AudioLinkConfig config)
    : loop_(loop),
      targets_(targets),
      config_(std::move(config)),
      styles_(config_.userStyleFile, config_.defaultStyleFile),
      link_(*config_.channel, std::string(kLinkEndpoint), platform::CurrentProcessId()),
      watch_(
          *config_.process,
          [this] {
              std::weak_ptr<AudioCaptureLink*> token = alive_;
              loop_.Post([token] {
                  if (auto self = token.lock()) (*self)->RunStartSequence();
              });
          },
          config_.timing, [&loop] { return std::chrono::milliseconds(loop.Now()); }),
      alive_(std::make_shared<AudioCaptureLink*>(this)) {
    if (config_.rowKinds.empty()) config_.rowKinds = TableKinds();
}

AudioCaptureLink::~AudioCaptureLink() {
    Stop();
}

bool AudioCaptureLink::Start() {
    if (started_) return true;
    started_ = true;
    std::weak_ptr<AudioCaptureLink*> token = alive_;
    endpoint_ = platform::BusEndpoint::Open(config_.busFolder, std::string(kLinkEndpoint),
                                            [this, token](platform::BusMessage message) {
                                                loop_.Post([token, message = std::move(message)] {
                                                    if (auto self = token.lock())
                                                        (*self)->OnRecorderData(message);
                                                });
                                            });
    if (!endpoint_) platform::DebugOutput("audiolight: link endpoint unavailable");
    watch_.Start();
    const bool launched = config_.process->Running() || watch_.Launch();
    if (!launched) platform::DebugOutput("Record open failed!");
    startTimer_ = loop_.SetTimer(kStartDelayMs, [this] {
        loop_.KillTimer(startTimer_);
        startTimer_ = 0;
        RunStartSequence();
    });
    demandTimer_ = loop_.SetTimer(kDemandPeriodMs, [this] { UpdateDemand(); });
    styles_.Load();
    link_.SendStyleColour(styles_.StyleColourPayload());
    return launched;
}

void AudioCaptureLink::Stop() {
    if (!started_) return;
    started_ = false;
    watch_.Stop();
    KillTimers();
    endpoint_.reset();
    link_.StopSequence();
}

void AudioCaptureLink::KillTimers() {
    if (startTimer_ != 0) loop_.KillTimer(startTimer_);
    if (demandTimer_ != 0) loop_.KillTimer(demandTimer_);
    startTimer_ = demandTimer_ = 0;
}

void AudioCaptureLink::RunStartSequence() {
    // The colour sent before the recorder was known was dropped: it goes again with the start.
    link_.StartSequence(targets_.AnyInAudioMode(), styles_.StyleColourPayload());
}

void AudioCaptureLink::UpdateDemand() {
    // A recorder that came up after the start sequence is attached at the next look.
    if (!link_.RecorderKnown()) {
        RunStartSequence();
        return;
    }
    link_.SetCaptureWanted(targets_.AnyInAudioMode());
}

void AudioCaptureLink::OnRecorderData(const platform::BusMessage& message) {
    if (message.name != kCopyDataMessage || message.data.empty()) return;
    if (message.wParam == static_cast<std::uint64_t>(CopyDataKind::Spectrum)) {
        levels_.OnFrame(message.data, config_.rowKinds, *this);
    } else if (message.wParam == static_cast<std::uint64_t>(CopyDataKind::Colour)) {
        std::array<std::int32_t, kMaxColourValues> values{};
        const std::size_t count = std::min(message.data.size() / 4, values.size());
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t bits = 0;
            for (std::size_t b = 0; b < 4; ++b)
                bits |= std::uint32_t{message.data[i * 4 + b]} << (8 * b);
            values[i] = static_cast<std::int32_t>(bits);
        }
        if (count == 0) return;
        if (IAudioLightTarget* keyboard = targets_.CurrentKeyboard())
            keyboard->AudioSpectrum(values, static_cast<int>(kMaxColourValues));
    }
}

void AudioCaptureLink::KeyboardLevels(std::span<const std::int32_t, kKeyboardBands> levels) {
    if (IAudioLightTarget* keyboard = targets_.CurrentKeyboard())
        keyboard->AudioLevels(levels, kLevelCount);
}

void AudioCaptureLink::MouseLevels(std::span<const std::int32_t> levels) {
    if (IAudioLightTarget* mouse = targets_.CurrentMouse()) mouse->AudioLevels(levels, kLevelCount);
}

void AudioCaptureLink::OnColourSlider(RecorderCommand command, std::int32_t level) {
    link_.SendColourLevel(command, level);
}

bool AudioCaptureLink::ApplyStyles(const storage::AudioStyles& styles) {
    styles_.Replace(styles);
    link_.SendStyleColour(styles_.StyleColourPayload());
    return styles_.Save();
}

void AudioCaptureLink::RestoreStyles() {
    styles_.Restore();
}

}  // namespace korvan::audiolight
