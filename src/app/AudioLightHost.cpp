#include "app/AudioLightHost.h"

#include <algorithm>
#include <array>
#include <string>

#include "app/DeviceHost.h"
#include "audiolight/MusicWnd.h"
#include "skin/PaintManager.h"
#include "skin/Slider.h"

namespace korvan::app {

AudioLinkFactory SystemAudioLink(std::filesystem::path busFolder, std::filesystem::path recorder,
                                 std::shared_ptr<const platform::IFolders> folders) {
    return [busFolder = std::move(busFolder), recorder = std::move(recorder),
            folders = std::move(folders)](skin::IMessageLoop& loop,
                                          audiolight::IAudioLightTargets& targets) {
        return std::make_unique<audiolight::AudioCaptureLink>(
            loop, targets,
            audiolight::AudioLinkConfig::ForSystem(busFolder, recorder, folders->UserData(),
                                                   folders->ProgramData()));
    };
}

namespace {

// Keyboard light modes that follow the sound: the three audio modes and the two the host
// drives (29 from the band levels, 30 with the recorder's colour).
constexpr int kAudioModes[] = {21, 22, 23, 29, 30};

}  // namespace

void DeviceAudioTarget::AudioLevels(std::span<const std::int32_t> levels, int) {
    if (device_) device_->AudioLevels(levels);
}

void DeviceAudioTarget::AudioSpectrum(std::span<const std::int32_t> values, int) {
    if (device_) device_->AudioSpectrum(values);
}

devices::CTarnisUSBDevice* DeviceAudioTargets::Connected(catalog::Product product) const {
    if (!devices_) return nullptr;
    for (devices::CTarnisUSBDevice* device : devices_->AllDevices())
        if (device->Product() == product && device->CommandChannel().IsOpen()) return device;
    return nullptr;
}

audiolight::IAudioLightTarget* DeviceAudioTargets::CurrentKeyboard() {
    devices::CTarnisUSBDevice* keyboard = Connected(catalog::Product::Keyboard);
    keyboard_.Aim(keyboard);
    return keyboard ? &keyboard_ : nullptr;
}

audiolight::IAudioLightTarget* DeviceAudioTargets::CurrentMouse() {
    devices::CTarnisUSBDevice* mouse = Connected(catalog::Product::Mouse);
    mouse_.Aim(mouse);
    return mouse ? &mouse_ : nullptr;
}

bool DeviceAudioTargets::AnyInAudioMode() {
    // Capturing while no keyboard shows a sound-driven mode would cost for nothing.
    devices::CTarnisUSBDevice* keyboard = Connected(catalog::Product::Keyboard);
    if (!keyboard) return false;
    const int mode = static_cast<int>(keyboard->GetLightParameters()[0] & 0xFF);
    return std::ranges::find(kAudioModes, mode) != std::end(kAudioModes);
}

std::unique_ptr<AudioLightHost> AudioLightHost::Start(const AudioLinkFactory& factory,
                                                      DeviceHost* devices) {
    skin::IMessageLoop* loop = skin::CPaintManagerUI::GetMessageLoop();
    if (!factory || loop == nullptr) return nullptr;
    auto host = std::make_unique<AudioLightHost>(devices);
    host->link_ = factory(*loop, host->targets_);
    host->link_->Start();
    return host;
}

void AudioLightHost::OpenMusicWnd(skin::WindowHandle parent) {
    if (musicOpen_) return;
    musicOpen_ = true;
    const auto edited = audiolight::EditStylesInMusicWnd(parent, link_->Styles().Styles());
    musicOpen_ = false;
    if (edited) link_->ApplyStyles(*edited);
}

bool AudioLightHost::OnColourSlider(const skin::TNotifyUI& msg, skin::CPaintManagerUI& pm) {
    struct Channel {
        const char* slider;
        const char* label;
        const char* prefix;
        audiolight::RecorderCommand command;
    };
    static constexpr std::array<Channel, 3> kChannels = {{
        {"R_light_slider", "R_light_label", "R ", audiolight::RecorderCommand::Red},
        {"G_light_slider", "G_light_label", "G ", audiolight::RecorderCommand::Green},
        {"B_light_slider", "B_light_label", "B ", audiolight::RecorderCommand::Blue},
    }};
    if (msg.sType != skin::notify::kValueChanged || msg.pSender == nullptr) return false;
    auto* slider = dynamic_cast<skin::CSliderUI*>(msg.pSender);
    for (const Channel& channel : kChannels) {
        if (slider == nullptr || slider->GetName() != channel.slider) continue;
        const int level = slider->GetValue();
        link_->OnColourSlider(channel.command, level);
        if (skin::CControlUI* label = pm.FindControl(channel.label))
            label->SetText(channel.prefix + std::to_string(level));
        return true;
    }
    return false;
}

AudioLightHost::~AudioLightHost() {
    if (link_) link_->Stop();
}

}  // namespace korvan::app
