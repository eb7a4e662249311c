#pragma once
// The main window's link to the audio capture program, for as long as the window lives: the
// watch thread and the first launch at start, the start sequence 100 ms later, the styles read
// and their colour sent; the recorder's frames turned into band levels for the current keyboard
// and mouse; capture switched on and off as devices enter and leave audio light modes (looked
// at once a second); the stop sequence on the way out. Everything but the watch thread runs on
// the main window's thread; the watch times its pauses between starts by the loop's clock.
#include <filesystem>
#include <memory>
#include <vector>

#include "audiolight/AudioLightTarget.h"
#include "audiolight/AudioStyleBook.h"
#include "audiolight/BandLevels.h"
#include "audiolight/RecorderLink.h"
#include "audiolight/RecorderWatch.h"
#include "platform/ipc/MessageBus.h"
#include "skin/MessageLoop.h"

namespace korvan::audiolight {

struct AudioLinkConfig {
    // The bus folder of the link's own endpoint (and of the recorder's).
    std::filesystem::path busFolder;
    std::unique_ptr<IRecorderChannel> channel;
    std::unique_ptr<IRecorderProcess> process;
    // "AudioFile.json" of the user and the shipped one.
    std::filesystem::path userStyleFile;
    std::filesystem::path defaultStyleFile;
    WatchTiming timing;
    // Interface kinds of the slot list, in list order (the supported-interface table).
    std::vector<std::uint16_t> rowKinds;

    // The real recorder program, reached over the product's bus.
    static AudioLinkConfig ForSystem(const std::filesystem::path& busFolder,
                                     const std::filesystem::path& recorderProgram,
                                     const std::filesystem::path& userDataFolder,
                                     const std::filesystem::path& programDataFolder);
};

class AudioCaptureLink final : private ILevelSink {
  public:
    static constexpr std::uint32_t kStartDelayMs = 100;
    static constexpr std::uint32_t kDemandPeriodMs = 1000;

    AudioCaptureLink(skin::IMessageLoop& loop, IAudioLightTargets& targets, AudioLinkConfig config);
    ~AudioCaptureLink() override;
    AudioCaptureLink(const AudioCaptureLink&) = delete;
    AudioCaptureLink& operator=(const AudioCaptureLink&) = delete;

    // The main window's start-up. False when the recorder could not be launched ("Record open
    // failed!"); the watch keeps trying.
    bool Start();
    // The main window's shutdown: the watch thread first, then the stop sequence.
    void Stop();

    // A message that reached the link's endpoint (copy-data kinds 1 and 2).
    void OnRecorderData(const platform::BusMessage& message);
    // The audio colour sliders (commands 6-8).
    void OnColourSlider(RecorderCommand command, std::int32_t level);
    // The music style window closed with OK: the styles replace the current ones, their colour
    // goes to the recorder and the file is saved.
    bool ApplyStyles(const storage::AudioStyles& styles);
    // A device reset: the shipped styles replace the user's.
    void RestoreStyles();
    // Looks whether capture is wanted now, or attaches a recorder not known yet (also run once a
    // second).
    void UpdateDemand();

    // The recorder's last start did not take: the settings window says so. Any thread.
    bool RecorderCannotStart() const { return watch_.CannotStart(); }

    const AudioStyleBook& Styles() const { return styles_; }
    const RecorderLink& Link() const { return link_; }
    const BandLevels& Levels() const { return levels_; }

  private:
    void KeyboardLevels(std::span<const std::int32_t, kKeyboardBands> levels) override;
    void MouseLevels(std::span<const std::int32_t> levels) override;
    void RunStartSequence();
    void KillTimers();

    skin::IMessageLoop& loop_;
    IAudioLightTargets& targets_;
    AudioLinkConfig config_;
    AudioStyleBook styles_;
    RecorderLink link_;
    BandLevels levels_;
    RecorderWatch watch_;
    std::unique_ptr<platform::BusEndpoint> endpoint_;
    bool started_ = false;
    skin::TimerId startTimer_ = 0;
    skin::TimerId demandTimer_ = 0;
    // Work posted by other threads finds the link gone once this is released.
    std::shared_ptr<AudioCaptureLink*> alive_;
};

}  // namespace korvan::audiolight
