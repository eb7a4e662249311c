#include "app/SkinChoice.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "app/PictureCheck.h"
#include "platform/DebugLog.h"
#include "skin/ResourceManager.h"
#include "storage/IniFile.h"

namespace korvan::app {

namespace {

constexpr const char* kSection = "SKINIMAGE";

std::optional<skin::Color> ParseColor(const std::string& text) {
    if (text.size() != 9 || text[0] != '#') return std::nullopt;
    skin::Color value = 0;
    auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), value, 16);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

void SkinObservers::Add(ISkinObserver* observer) {
    if (observer != nullptr &&
        std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void SkinObservers::Remove(ISkinObserver* observer) {
    std::erase(observers_, observer);
}

void SkinObservers::Notify(const SkinChange& change) const {
    const std::vector<ISkinObserver*> observers = observers_;
    for (ISkinObserver* observer : observers) observer->OnSkinChanged(change);
}

std::string BackgroundImageOf(const SkinChange& change) {
    if (change.isColor || change.image.empty()) return {};
    return "file='" + change.image + "'";
}

SkinStore::SkinStore(std::filesystem::path userFolder) : folder_(std::move(userFolder)) {}

void SkinStore::Save(const char* flags, const std::string& image,
                     std::optional<skin::Color> color) {
    storage::IniFile ini = storage::IniFile::Read(IniFile());
    ini.Set(kSection, "FLAGS", flags);
    if (!image.empty()) ini.Set(kSection, "IMAGE", image);
    if (color) {
        char text[16];
        std::snprintf(text, sizeof text, "#%08X", static_cast<unsigned>(*color));
        ini.Set(kSection, "COLOR", text);
    } else {
        ini.Remove(kSection, "COLOR");
    }
    if (const storage::StoreResult written = ini.Write(IniFile()); !written)
        platform::DebugOutput("skin: main.ini not written: " + written.Reason());
}

void SkinStore::SavePicture(const std::string& image) {
    Save("1", image, std::nullopt);
}

void SkinStore::SaveReset() {
    Save("0", kDefaultBackground, std::nullopt);
}

void SkinStore::SaveColor(skin::Color color) {
    Save("2", {}, color);
}

void SkinStore::SaveCustom(const std::filesystem::path& copy) {
    Save("1", copy.string(), std::nullopt);
}

std::optional<SkinChange> SkinStore::Load() const {
    const storage::IniFile ini = storage::IniFile::Read(IniFile());
    const std::string flags = ini.Get(kSection, "FLAGS").value_or("");
    if (flags == "2") {
        const std::optional<skin::Color> color =
            ParseColor(ini.Get(kSection, "COLOR").value_or(""));
        if (!color || (*color >> 24) != 0xFF) return std::nullopt;
        return SkinChange{.isColor = true, .color = *color};
    }
    if (flags != "0" && flags != "1") return std::nullopt;
    const std::string image = ini.Get(kSection, "IMAGE").value_or("");
    if (image.empty()) return std::nullopt;
    const std::filesystem::path path(image);
    auto& resources = skin::CResourceManager::GetInstance();
    if (path.is_absolute()) {
        if (!IsAdoptedPicture(path, folder_)) return std::nullopt;
        resources.SetUserImage(kCustomBackground, path);
        return SkinChange{.image = kCustomBackground};
    }
    const std::optional<std::filesystem::path> inSkin = resources.ResolvePath(image);
    std::error_code error;
    if (!inSkin || !std::filesystem::is_regular_file(*inSkin, error)) return std::nullopt;
    return SkinChange{.image = image};
}

}  // namespace korvan::app
