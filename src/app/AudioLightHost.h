#pragma once
// The main window's audio light side: the link to the audio capture program and the devices it
// feeds. Built at the window's initialisation when the program has a recorder, stopped (watch
// thread, then the recorder told to end) when the window goes.
#include <filesystem>
#include <functional>
#include <memory>

#include "audiolight/AudioCaptureLink.h"
#include "devices/DeviceBase.h"
#include "platform/Folders.h"
#include "skin/Notify.h"
#include "skin/PaintManager.h"

namespace korvan::app {

class DeviceHost;

using AudioLinkFactory = std::function<std::unique_ptr<audiolight::AudioCaptureLink>(
    skin::IMessageLoop&, audiolight::IAudioLightTargets&)>;

// The link to the recorder program `recorder` over the bus in `busFolder`, with the styles in
// the folders' user data and shipped data.
AudioLinkFactory SystemAudioLink(std::filesystem::path busFolder, std::filesystem::path recorder,
                                 std::shared_ptr<const platform::IFolders> folders);

// Hands the recorder's frames to one device object.
class DeviceAudioTarget final : public audiolight::IAudioLightTarget {
  public:
    void Aim(devices::CTarnisUSBDevice* device) { device_ = device; }
    void AudioLevels(std::span<const std::int32_t> levels, int count) override;
    void AudioSpectrum(std::span<const std::int32_t> values, int count) override;

  private:
    devices::CTarnisUSBDevice* device_ = nullptr;
};

// The devices the audio link feeds: the first connected keyboard and mouse.
class DeviceAudioTargets final : public audiolight::IAudioLightTargets {
  public:
    explicit DeviceAudioTargets(DeviceHost* devices) : devices_(devices) {}
    audiolight::IAudioLightTarget* CurrentKeyboard() override;
    audiolight::IAudioLightTarget* CurrentMouse() override;
    bool AnyInAudioMode() override;

  private:
    devices::CTarnisUSBDevice* Connected(catalog::Product product) const;

    DeviceHost* devices_;
    DeviceAudioTarget keyboard_;
    DeviceAudioTarget mouse_;
};

class AudioLightHost {
  public:
    // Started at once; null without a factory or a message loop.
    static std::unique_ptr<AudioLightHost> Start(const AudioLinkFactory& factory,
                                                 DeviceHost* devices);
    explicit AudioLightHost(DeviceHost* devices) : targets_(devices) {}
    ~AudioLightHost();
    AudioLightHost(const AudioLightHost&) = delete;
    AudioLightHost& operator=(const AudioLightHost&) = delete;

    audiolight::AudioCaptureLink& Link() { return *link_; }
    // "music_setting_btn": the music style window over `parent`; OK applies and saves the
    // edited styles. Nothing happens while it is open.
    void OpenMusicWnd(skin::WindowHandle parent);
    // "R_light_slider", "G_light_slider" or "B_light_slider" moved: the level goes to the
    // recorder (commands 6-8) and shows in "R_light_label" … as "R %d". False for anything else.
    bool OnColourSlider(const skin::TNotifyUI& msg, skin::CPaintManagerUI& pm);

  private:
    DeviceAudioTargets targets_;
    std::unique_ptr<audiolight::AudioCaptureLink> link_;
    bool musicOpen_ = false;
};

}  // namespace korvan::app
