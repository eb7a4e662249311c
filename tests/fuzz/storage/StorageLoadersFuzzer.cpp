// Feeds arbitrary bytes, as the content of every stored file, to every loader of the storage
// library. No input may crash a loader, and input that is not a JSON document must give the
// documented defaults.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "storage/AtomicFile.h"
#include "storage/Hs6533Profiledata.h"
#include "storage/JsonFileHelper.h"
#include "storage/KeyboardProfiledata.h"
#include "storage/LightModes.h"
#include "storage/MacroLibrary.h"
#include "storage/MouseProfiledata.h"
#include "storage/ProfileList.h"
#include "storage/RecoilData.h"
#include "storage/SharedFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace korvan::storage;

void Require(bool condition) {
    if (!condition) std::abort();
}

const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path f =
            fs::temp_directory_path() / ("korvan-storage-fuzz-" + std::to_string(getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

void Reset() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Folder(), ec)) fs::remove_all(e.path(), ec);
}

template <typename Data>
void LoadProfile(Data& data, const fs::path& profile, const fs::path& defaults) {
    data.SetDefaultPath(defaults);
    data.SetProfilePath(profile);
    data.Load(profile);
}

void ProfileLoaders(const std::string& bytes, bool isJson) {
    const fs::path profile = Folder() / "p.Json";
    const fs::path defaults = Folder() / "defaults.Json";
    // Once as the profile (no defaults), once as the default data behind an empty profile.
    for (const bool asDefaults : {false, true}) {
        Reset();
        WriteFileAtomically(asDefaults ? defaults : profile, bytes);
        CKeyboardProfiledata keyboard;
        LoadProfile(keyboard, profile, defaults);
        const LightRecord light = keyboard.GetLightInfo();
        keyboard.GetAudioLightInfo();
        keyboard.GetLightList();
        const auto keys = keyboard.GetKeyList();
        keyboard.GetKeyboardSystem();
        keyboard.GetFnKeysetFlag();
        keyboard.GetCustomColors(keyboard.GetCustomGroupIndex(), 170);
        keyboard.LoadLibrary(asDefaults ? defaults : profile);
        keyboard.GetEffectSteps();
        keyboard.SetLightInfo(light);
        keyboard.SetKeyList(keys);
        keyboard.Save();
        if (!isJson) {
            Require(light == LightRecord{});
            Require(keys.empty());
        }

        CMouseProfiledata mouse;
        LoadProfile(mouse, profile, defaults);
        mouse.GetDpiStages();
        mouse.GetMouseSystem();
        mouse.GetCorrections();

        CHs6533Profiledata headset;
        LoadProfile(headset, profile, defaults);
        const HeadsetSettings settings = headset.GetHeadsetSettings();
        headset.GetEqBands(settings[2]);
        headset.GetCustomEqBands(settings[3]);
        headset.GetCustomEqNames();
        if (!isJson) Require(settings == HeadsetSettings{});
    }
}

void ListLoaders(const std::string& bytes, bool isJson) {
    Reset();
    WriteFileAtomically(Folder() / ProfileList::kListFileName, bytes);
    ProfileList profiles;
    profiles.SetFolders(Folder(), Folder() / "none.Json");
    profiles.InitProfiles();
    Require(!profiles.Names().empty());
    Require(profiles.GetSelectedIndex() >= 0);
    if (!isJson) Require(profiles.Names() == std::vector<std::string>{"Profile1"});
    profiles.CopyProfile();
    profiles.RenameProfile("x");

    WriteFileAtomically(Folder() / MacroLibrary::kListFileName, bytes);
    MacroLibrary macros;
    macros.SetFolder(Folder());
    macros.LoadMacroList();
    if (!isJson) Require(macros.Entries().empty());
    for (std::size_t i = 0; i < macros.Entries().size() && i < 4; ++i) {
        macros.SelectMacro(static_cast<int>(i));
        for (const Json::Value& event : macros.SelectedMacroEvents())
            MacroLibrary::EncodeEvent(event);
    }
    MacroLibrary::EncodeEvent(JsonFileHelper::ParseText(bytes));
}

void OtherLoaders(const std::string& bytes, bool isJson) {
    Reset();
    const fs::path file = Folder() / "f";
    WriteFileAtomically(file, bytes);
    const auto modes = LoadLightModes(file, LightModel::Keyboard);
    LoadCustomEffectNames(file, 0);
    const auto languages = ReadLanguages(file);
    const auto palette = ReadPalette(Folder() / "palette", file);
    const auto styles = ReadAudioStyles(Folder() / "audio", file);
    if (!isJson) {
        Require(modes.modes.empty() && languages.empty() && palette.presets.empty());
        Require(styles == AudioStyles{});
    }
    RecoilData recoil;
    recoil.SetUserFolder(Folder());
    recoil.SetDefaultFolder(Folder());
    WriteFileAtomically(recoil.GunFile(0), bytes);
    const Bullet bullet = recoil.ReadBullet(0, 0);
    if (!isJson) Require(bullet == Bullet{});
    recoil.SaveBullet(0, 29, bullet);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const bool isJson = !JsonFileHelper::ParseText(bytes).isNull();
    ProfileLoaders(bytes, isJson);
    ListLoaders(bytes, isJson);
    OtherLoaders(bytes, isJson);
    return 0;
}
