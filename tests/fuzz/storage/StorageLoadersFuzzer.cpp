// Feeds arbitrary bytes, as the content of every stored file, to every loader of the storage
// library, with the shipped default data behind them. No input may crash a loader, and input
// that is not a JSON document must give the documented defaults.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "storage/AtomicFile.h"
#include "storage/Hs6533Profiledata.h"
#include "storage/JsonAccess.h"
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

// Every input writes, renames and removes dozens of files: in memory when the system offers a
// folder there, since a loaded disk makes each of those take milliseconds.
fs::path TempBase() {
    std::error_code ec;
    return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

// The fuzzer's private folder: a copy of the shipped default data, made once per process, and a
// work folder emptied before each input. Removed when the fuzzer exits.
class Folders {
  public:
    Folders() : root_(TempBase() / ("korvan-storage-fuzz-" + std::to_string(::getpid()))) {
        fs::remove_all(root_);
        fs::create_directories(Work());
        fs::copy(KORVAN_DEFAULT_DATA, Defaults());
    }
    ~Folders() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

    fs::path Defaults() const { return root_ / "defaults"; }
    fs::path Work() const { return root_ / "work"; }
    void ResetWork() const {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(Work(), ec)) fs::remove_all(e.path(), ec);
    }

  private:
    fs::path root_;
};

const Folders& Dirs() {
    static const Folders folders;
    return folders;
}

template <typename Data>
void LoadProfile(Data& data, const fs::path& profile, const fs::path& defaults) {
    data.SetDefaultPath(defaults);
    data.SetProfilePath(profile);
    data.Load(profile);
}

// Once as the profile over the shipped defaults, once as the defaults behind an empty profile.
// A profile without a usable device entry is completed with the shipped entry (118 KB for the
// keyboard) and none of the input reaches the getters: the second pass covers that completion
// with the input as the defaults, so the first is skipped for such inputs to keep a run cheap.
void ProfileLoaders(const std::string& bytes, const Json::Value& document) {
    const bool isJson = !document.isNull();
    const bool hasEntry = json::Element(json::Member(document, "Device"), 0).isObject();
    const fs::path work = Dirs().Work();
    const fs::path shipped = Dirs().Defaults();
    for (const bool asDefaults : {false, true}) {
        if (!asDefaults && !hasEntry) continue;
        Dirs().ResetWork();
        const fs::path input = work / "input.Json";
        WriteFileAtomically(input, bytes);
        const auto paths = [&](const char* shippedName) {
            return asDefaults ? std::pair{work / "profile.Json", input}
                              : std::pair{input, shipped / shippedName};
        };

        CKeyboardProfiledata keyboard;
        const auto [keyboardProfile, keyboardDefaults] = paths("keyboard.Json");
        LoadProfile(keyboard, keyboardProfile, keyboardDefaults);
        const LightRecord light = keyboard.GetLightInfo();
        keyboard.GetAudioLightInfo();
        keyboard.GetLightList();
        const auto keys = keyboard.GetKeyList();
        keyboard.GetKeyboardSystem();
        keyboard.GetFnKeysetFlag();
        keyboard.GetCustomColors(keyboard.GetCustomGroupIndex(), 170);
        keyboard.LoadLibrary(asDefaults ? shipped / kLightLibraryFileName : input);
        keyboard.GetEffectSteps();
        keyboard.SetLightInfo(light);
        keyboard.SetKeyList(keys);
        keyboard.Save();
        if (!isJson && asDefaults) {
            Require(light == LightRecord{});
            Require(keys.empty());
        }

        // The keyboard may have rewritten the input: the others read it afresh.
        WriteFileAtomically(input, bytes);
        CMouseProfiledata mouse;
        const auto [mouseProfile, mouseDefaults] = paths("mouse.Json");
        LoadProfile(mouse, mouseProfile, mouseDefaults);
        mouse.GetDpiStages();
        mouse.GetMouseSystem();
        mouse.GetCorrections();

        WriteFileAtomically(input, bytes);
        CHs6533Profiledata headset;
        const auto [headsetProfile, headsetDefaults] = paths("HD.Json");
        LoadProfile(headset, headsetProfile, headsetDefaults);
        const HeadsetSettings settings = headset.GetHeadsetSettings();
        headset.GetEqBands(settings[2]);
        headset.GetCustomEqBands(settings[3]);
        headset.GetCustomEqNames();
        if (!isJson && asDefaults) Require(settings == HeadsetSettings{});
    }
}

void ListLoaders(const std::string& bytes, bool isJson) {
    const fs::path work = Dirs().Work();
    Dirs().ResetWork();
    WriteFileAtomically(work / ProfileList::kListFileName, bytes);
    ProfileList profiles;
    profiles.SetFolders(work, Dirs().Defaults() / "MousePad.Json");
    profiles.InitProfiles();
    Require(!profiles.Names().empty());
    Require(profiles.GetSelectedIndex() >= 0);
    if (!isJson) Require(profiles.Names() == std::vector<std::string>{"Profile1"});
    profiles.CopyProfile();
    profiles.RenameProfile("x");

    WriteFileAtomically(work / MacroLibrary::kListFileName, bytes);
    MacroLibrary macros;
    macros.SetFolder(work);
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
    const fs::path work = Dirs().Work();
    const fs::path shipped = Dirs().Defaults();
    Dirs().ResetWork();
    const fs::path file = work / "f";
    WriteFileAtomically(file, bytes);
    const auto modes = LoadLightModes(file, LightModel::Keyboard);
    LoadCustomEffectNames(file, 0);
    const auto languages = ReadLanguages(file);
    const auto palette = ReadPalette(work / "palette", file);
    const auto styles = ReadAudioStyles(work / "audio", file);
    if (!isJson) {
        Require(modes.modes.empty() && languages.empty() && palette.presets.empty());
        Require(styles == AudioStyles{});
    }
    // The input as the user's copy over the shipped one, which replaces a copy it cannot use.
    const fs::path user = work / "user";
    WriteFileAtomically(user, bytes);
    ReadPalette(user, shipped / kPaletteFileName);
    WriteFileAtomically(user, bytes);
    ReadAudioStyles(user, shipped / kAudioStyleFileName);
    RecoilData recoil;
    recoil.SetUserFolder(work);
    recoil.SetDefaultFolder(shipped);
    WriteFileAtomically(recoil.GunFile(0), bytes);
    const Bullet bullet = recoil.ReadBullet(0, 0);
    if (!isJson) Require(bullet == Bullet{});
    recoil.SaveBullet(0, 29, bullet);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Json::Value document = JsonFileHelper::ParseText(bytes);
    const bool isJson = !document.isNull();
    ProfileLoaders(bytes, document);
    ListLoaders(bytes, isJson);
    OtherLoaders(bytes, isJson);
    return 0;
}
