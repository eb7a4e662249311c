#pragma once
// The application's private fonts: files shipped in the data folder's Font/ and made available
// to this process only. IFontRegistry is the seam to the toolkit's font database; PrivateFonts
// loads the product's four files through it and removes them again when it goes.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::app {

class IFontRegistry {
  public:
    virtual ~IFontRegistry() = default;
    // Adds a font from its file content; a handle >= 0, or -1 when the content is no font.
    virtual int AddFont(const std::vector<char>& content) = 0;
    virtual void RemoveFont(int handle) = 0;
};

// The font files of the program, relative to the data folder.
inline constexpr std::array<std::string_view, 4> kPrivateFontFiles = {
    "Font/Simplified_Chinese.ttf", "Font/Velmaran-Regular.otf", "Font/NotoSansThai-Regular.ttf",
    "Font/NotoSansCJKtc-Regular.otf"};

class PrivateFonts {
  public:
    // Reads each file whole and adds it; a file that cannot be read or added is skipped.
    PrivateFonts(IFontRegistry& registry, const std::filesystem::path& dataFolder);
    ~PrivateFonts();
    PrivateFonts(const PrivateFonts&) = delete;
    PrivateFonts& operator=(const PrivateFonts&) = delete;

    std::size_t LoadedCount() const { return handles_.size(); }

  private:
    IFontRegistry& registry_;
    std::vector<int> handles_;
};

}  // namespace korvan::app
