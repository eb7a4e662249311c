#pragma once
// CTarnisHS6533Device: the USB headset's device object and page. Its lighting block, power
// status and notifications are the mouse pad's; its LEDs are also streamed to the headset's LED
// drivers, and its audio (microphone, monitoring, equaliser, voice changer) goes through the
// audio configuration library.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/headset/HeadsetAudio.h"
#include "devices/headset/HeadsetAudioControls.h"
#include "devices/headset/HeadsetLedReport.h"
#include "devices/pad/MousePadDevice.h"
#include "storage/Hs6533Profiledata.h"

namespace korvan::devices {

class CTarnisHS6533Device : public CTarnisMousePadDevice {
  public:
    static constexpr std::string_view kClassName = "TarnisHS6533Device";
    using AudioChipSource = std::function<std::unique_ptr<IAudioChip>()>;
    // Shows a message by its text key (the main window's message box).
    using MessageSink = std::function<void(std::string_view textKey)>;

    explicit CTarnisHS6533Device(DeviceContext context);
    ~CTarnisHS6533Device() override;
    std::string_view GetClass() const override { return kClassName; }

    // Where the audio library comes from; by default the shipped one. Set before the page is
    // bound: audio start-up runs once, then.
    void SetAudioChipSource(AudioChipSource source) { chipSource_ = std::move(source); }
    void SetMessageSink(MessageSink sink) { messages_ = std::move(sink); }

    void BindKeyButtons() override;
    void LoadFromDevice() override;
    int LoadProfile() override;
    void RefreshLightPanel() override;
    void RenderLights() override;
    // The headset's LEDs show what the program streams to them: its frames go on while nobody
    // looks at the page.
    bool RendersOffScreen() const override { return true; }

    // The page's audio controls (the main window's headset route).
    void OnPageNotify(skin::TNotifyUI& msg);

    const headset::HeadsetAudioControls& Audio() const { return controls_; }
    bool AudioReady() const { return audio_.Ready(); }
    // The page shows the loaded profile and audio state (after the first LoadFromDevice).
    bool PageLoaded() const { return pageLoaded_; }
    // The start-up messages of the audio library, in order.
    const std::vector<std::string_view>& AudioMessages() const { return audioMessages_; }
    // Reports sent, and those the headset did not take.
    std::size_t LedReportsSent() const { return reportsSent_; }
    std::size_t LedReportsFailed() const { return reportsFailed_; }

  private:
    storage::CHs6533Profiledata& Profile();
    void StartAudio();
    // Listens for the headset's events on its one collection, the command channel's.
    void ListenOnCommandCollection();
    void ShowAvailability();
    void ShowAudio();
    void ShowEqualiser();
    void ShowVoiceChanger();
    void Tell(std::string_view textKey);
    template <typename T>
    T* Control(std::string_view name) const;

    AudioChipSource chipSource_;
    MessageSink messages_;
    HeadsetAudio audio_{nullptr};
    headset::HeadsetAudioControls controls_;
    bool audioStarted_ = false;
    bool pageLoaded_ = false;
    std::vector<std::string_view> audioMessages_;
    std::size_t reportsSent_ = 0;
    std::size_t reportsFailed_ = 0;
    std::optional<std::array<headset::HeadsetLedReport, headset::kLedReportCount>> lastReports_;
};

}  // namespace korvan::devices
