#include "app/AudioLightHost.h"

#include "app/DeviceHost.h"
#include "audiolight/MusicWnd.h"
#include "skin/PaintManager.h"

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

audiolight::IAudioLightTarget* DeviceAudioTargets::CurrentKeyboard() {
    return nullptr;
}

audiolight::IAudioLightTarget* DeviceAudioTargets::CurrentMouse() {
    return nullptr;
}

bool DeviceAudioTargets::AnyInAudioMode() {
    // Light modes 21-23, 29 and 30 follow the sound; capturing for a keyboard that cannot take
    // the levels would cost for nothing. The keyboard object answers this once it takes them.
    return CurrentKeyboard() != nullptr;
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

AudioLightHost::~AudioLightHost() {
    if (link_) link_->Stop();
}

}  // namespace korvan::app
