#pragma once
// The window background the user chose in the skin popup: the change handed to every observer
// (the main window sets it on its "root"), and "main.ini" in the user's folder, which keeps the
// choice for the next start.
//
// "main.ini", section "SKINIMAGE": "FLAGS" "1" with "IMAGE" a picture (a skin picture, or the
// checked copy of the user's own picture by its full path), "0" after a reset with the shipped
// picture, "2" with "COLOR" ("#AARRGGBB") for a plain colour.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "skin/UIDefs.h"

namespace korvan::app {

struct SkinChange {
    bool isColor = false;
    skin::Color color = 0;  // ARGB, with isColor
    std::string image;      // skin picture or user picture name, without isColor
    friend bool operator==(const SkinChange&, const SkinChange&) = default;
};

inline constexpr const char* kSkinIniFileName = "main.ini";
inline constexpr const char* kDefaultBackground = "common/background.png";
// The name the user's own picture is shown under.
inline constexpr const char* kCustomBackground = "custom_background";

class ISkinObserver {
  public:
    virtual ~ISkinObserver() = default;
    virtual void OnSkinChanged(const SkinChange& change) = 0;
};

class SkinObservers {
  public:
    void Add(ISkinObserver* observer);
    void Remove(ISkinObserver* observer);
    void Notify(const SkinChange& change) const;

  private:
    std::vector<ISkinObserver*> observers_;
};

// The image description a control's background takes for a change's picture.
std::string BackgroundImageOf(const SkinChange& change);

class SkinStore {
  public:
    // `userFolder` holds "main.ini" and the copy of the user's picture.
    explicit SkinStore(std::filesystem::path userFolder);

    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path IniFile() const { return folder_ / kSkinIniFileName; }

    void SavePicture(const std::string& image);
    void SaveReset();
    void SaveColor(skin::Color color);
    // The user's own picture, by the path of its checked copy.
    void SaveCustom(const std::filesystem::path& copy);

    // The stored choice, checked again: a skin picture inside the skin folder, the user's picture
    // only as our own copy (then shown as kCustomBackground), an opaque colour. Nothing when no
    // choice is stored or it does not hold.
    std::optional<SkinChange> Load() const;

  private:
    void Save(const char* flags, const std::string& image, std::optional<skin::Color> color);
    std::filesystem::path folder_;
};

}  // namespace korvan::app
