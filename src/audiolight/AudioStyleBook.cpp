#include "audiolight/AudioStyleBook.h"

#include "audiolight/RecorderProtocol.h"
#include "platform/Folders.h"

namespace korvan::audiolight {

AudioStyleBook::AudioStyleBook(std::filesystem::path userFile, std::filesystem::path defaultFile)
    : userFile_(std::move(userFile)), defaultFile_(std::move(defaultFile)) {}

void AudioStyleBook::Load() {
    // On a first start the user data folder may not exist yet: the shipped copy goes there.
    platform::EnsureFolder(userFile_.parent_path());
    styles_ = storage::ReadAudioStyles(userFile_, defaultFile_);
}

bool AudioStyleBook::Save() const {
    return storage::SaveAudioStyles(userFile_, styles_);
}

void AudioStyleBook::Restore() {
    styles_ = storage::RestoreAudioStyles(userFile_, defaultFile_);
}

std::size_t AudioStyleBook::CurrentStyle() const {
    return styles_.current < kStyleCount ? styles_.current : 0;
}

std::array<std::int32_t, 3> AudioStyleBook::ColourToSend() const {
    const std::size_t first = CurrentStyle() * 3;
    std::array<std::int32_t, 3> colour{styles_.levels[first], styles_.levels[first + 1],
                                       styles_.levels[first + 2]};
    if (colour[1] == 0) colour[1] = 1;
    return colour;
}

std::vector<std::uint8_t> AudioStyleBook::StyleColourPayload() const {
    std::vector<std::uint8_t> bytes(kStyleColourBytes, 0);
    const auto colour = ColourToSend();
    for (std::size_t i = 0; i < colour.size(); ++i) {
        const auto bits = static_cast<std::uint32_t>(colour[i]);
        for (std::size_t b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    return bytes;
}

std::string StyleNameOnEdit(std::size_t style, const std::string& text) {
    static constexpr std::array<const char*, kStyleCount> kDefaultNames = {"第一组", "第二组",
                                                                           "第三组", "第四组"};
    if (!text.empty() || style >= kStyleCount) return text;
    return kDefaultNames[style];
}

}  // namespace korvan::audiolight
