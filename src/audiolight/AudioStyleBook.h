#pragma once
// The four audio light styles of "AudioFile.json" as the main window keeps them: read at
// start-up (the shipped copy becomes the user's when the user has none), replaced by the music
// style window's OK, saved into "Device"."AudioLightInfo", and restored from the shipped copy on
// a device reset. Also the style colour the recorder is told about.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/SharedFiles.h"

namespace korvan::audiolight {

inline constexpr std::size_t kStyleCount = 4;
inline constexpr int kMaxStyleLevel = 9;

class AudioStyleBook {
  public:
    AudioStyleBook(std::filesystem::path userFile, std::filesystem::path defaultFile);

    void Load();
    bool Save() const;
    void Restore();
    const storage::AudioStyles& Styles() const { return styles_; }
    void Replace(const storage::AudioStyles& styles) { styles_ = styles; }

    // The current style (a stored number out of range counts as style 0).
    std::size_t CurrentStyle() const;
    // Red, green, blue levels of the current style as the recorder gets them: green 0 is sent
    // as 1.
    std::array<std::int32_t, 3> ColourToSend() const;
    // The 40 bytes of the style colour message.
    std::vector<std::uint8_t> StyleColourPayload() const;

  private:
    std::filesystem::path userFile_;
    std::filesystem::path defaultFile_;
    storage::AudioStyles styles_;
};

// The name a style gets when its field is left: an empty name becomes "第一组" … "第四组".
std::string StyleNameOnEdit(std::size_t style, const std::string& text);

}  // namespace korvan::audiolight
