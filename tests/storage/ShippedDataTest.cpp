// Loads every shipped default file through the classes that read it and checks that the factory
// data is complete and consistent.
#include <gtest/gtest.h>

#include <set>

#include "TempFolder.h"
#include "platform/DebugLog.h"
#include "storage/Hs6533Profiledata.h"
#include "storage/KeyboardProfiledata.h"
#include "storage/LightModes.h"
#include "storage/MacroLibrary.h"
#include "storage/MouseProfiledata.h"
#include "storage/ProfileList.h"
#include "storage/RecoilData.h"
#include "storage/SharedFiles.h"

namespace korvan::storage {
namespace {

using test::ShippedData;
using test::TempFolder;

// Loads a default profile the way a device does: a fresh profile file completed from it.
template <typename Data>
void LoadFactory(Data& data, const TempFolder& folder, const std::string& kind) {
    // The default is set before Load so that the missing profile file, absent from the fresh
    // folder, can be completed from it.
    data.SetDefaultPath(ShippedData() / (kind + ".Json"));
    data.SetEntryIndex(0);
    data.SetProfilePath(folder.Path() / "profile.Json");
    // An ASSERT inside this helper only returns from the helper, so the calling test keeps running
    // after a failure here.
    ASSERT_TRUE(data.Load(data.GetProfilePath()).isObject()) << kind;
}

LightModeLists Modes(LightModel model) {
    // Every model's modes come from the same shipped light file.
    return LoadLightModes(ShippedData() / kDefaultLightFileName, model);
}

TEST(ShippedDataTest, KeyboardProfileCoversEveryKeyIndex) {
    TempFolder folder;
    CKeyboardProfiledata data;
    LoadFactory(data, folder, "keyboard");
    const auto keys = data.GetKeyList();
    // One record per key index, 0 through 169.
    ASSERT_EQ(keys.size(), 170u);
    const std::set<int> types{0x20, 0x30, 0xA0, 0xD0};
    // Each default code uses one of the four listed types, the base layer starts equal to the
    // default, and the Fn layer is empty.
    for (const KeyRecord& k : keys) {
        EXPECT_EQ(types.count(k.defaultEntry.code.type), 1u) << k.defaultEntry.keyIndex;
        EXPECT_EQ(k.baseEntry.code, k.defaultEntry.code);
        EXPECT_EQ(k.fnEntry.code, KeyAssignmentCode{});
    }
    struct Row {
        int index;
        KeyAssignmentCode code;
    };
    // Spot checks of single indices across the whole range, including the first and the last.
    for (const Row r :
         {Row{0, {0x20, 0, 0x29}}, Row{12, {0x20, 0, 0x45}}, Row{16, {0xA0, 0x1B, 0}},
          Row{17, {0x30, 0x92, 0x01}}, Row{43, {0x20, 0, 0x14}}, Row{55, {0x20, 0, 0x31}},
          Row{62, {0x20, 0, 0x32}}, Row{84, {0x20, 0x02, 0}}, Row{104, {0x20, 0, 0}},
          Row{110, {0xA0, 0x01, 0}}, Row{118, {0x20, 0, 0x58}}, Row{124, {0xD0, 0xA2, 0x05}},
          Row{125, {0x20, 0x80, 0}}, Row{126, {0x20, 0, 0}}, Row{169, {0x20, 0, 0}}}) {
        EXPECT_EQ(keys[static_cast<std::size_t>(r.index)].defaultEntry.code, r.code) << r.index;
    }
    const LightRecord light = data.GetLightInfo();
    // The factory selection must name an existing mode in the shipped keyboard list, and the light
    // level must be at most 4.
    EXPECT_LT(light.selectItem, Modes(LightModel::Keyboard).modes.size());
    EXPECT_LE(light.light, 4);
    // No per-key overrides at the factory: the list is there and empty.
    EXPECT_TRUE(data.Entry()["LightList"].isArray());
    EXPECT_TRUE(data.GetLightList().empty());
    EXPECT_EQ(data.GetKeyboardSystem()[1] >> 16, 3u);
    EXPECT_EQ(data.GetFnKeysetFlag(), 0);
    EXPECT_EQ(data.GetCustomGroupIndex(), 0);
    // Each of the three custom colour groups is asked for 170 colours, one per key, and must hold
    // at least one with non-zero alpha.
    for (int g = 0; g < 3; ++g) {
        const auto colors = data.GetCustomColors(g, 170);
        EXPECT_EQ(colors.size(), 170u);
        EXPECT_TRUE(std::any_of(colors.begin(), colors.end(),
                                [](const KeyColor& c) { return c.alpha != 0; }));
    }
    EXPECT_EQ(data.GetAudioLightInfo().colorTypeFlags, 1);
}

TEST(ShippedDataTest, MouseProfileHasElevenButtonsAndFiveStages) {
    TempFolder folder;
    CMouseProfiledata data;
    LoadFactory(data, folder, "mouse");
    const auto keys = data.GetKeyList();
    const std::vector<KeyAssignmentCode> buttons{
        {0x10, 0x01, 0}, {0x10, 0x02, 0}, {0x10, 0x04, 0},   {0x10, 0x10, 0},
        {0x10, 0x08, 0}, {0x13, 0x01, 0}, {0x13, 0x02, 0},   {0x13, 0x03, 0},
        {0xA0, 0x1B, 0}, {0x16, 0x90, 1}, {0x14, 0x78, 0x02}};
    // Eleven buttons, compared in order against both their default and their base layers.
    ASSERT_EQ(keys.size(), buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(keys[i].defaultEntry.code, buttons[i]) << i;
        EXPECT_EQ(keys[i].baseEntry.code, buttons[i]) << i;
    }
    // All five DPI stages are active, and the active stage index falls inside them.
    const auto stages = data.GetDpiStages();
    ASSERT_EQ(stages.size(), 5u);
    for (const DpiStageRecord& s : stages) EXPECT_EQ(s.active, 1);
    EXPECT_LT(data.GetActiveStage(), 5);
    EXPECT_EQ(data.GetMouseSystem()[2] >> 16, 3u);
    EXPECT_FALSE(data.GetCorrections().empty());
    EXPECT_TRUE(data.Entry()["LightList"].isArray());
    EXPECT_LT(data.GetLightInfo().selectItem, Modes(LightModel::Mouse).modes.size());
}

TEST(ShippedDataTest, PadAndHeadsetProfiles) {
    TempFolder folder;
    CBasicProfiledata pad;
    // The pad is loaded through the basic profile class, so only its light list and selection are
    // checked.
    LoadFactory(pad, folder, "MousePad");
    EXPECT_TRUE(pad.Entry()["LightList"].isArray());
    EXPECT_LT(pad.GetLightInfo().selectItem, Modes(LightModel::MousePad).modes.size());

    TempFolder headsetFolder;
    CHs6533Profiledata headset;
    LoadFactory(headset, headsetFolder, "HD");
    const HeadsetSettings s = headset.GetHeadsetSettings();
    // s[2] must lie in 1–12, the same range as the preset numbers t passed to GetEqBands below.
    EXPECT_GE(s[2], 1);
    EXPECT_LE(s[2], 12);
    const std::vector<std::vector<int>> presets{
        {7, 11, 2, -3, -1, 4, 9, 12, 9, 5},   {7, 11, 6, -3, -11, -1, 6, 13, 6, 13},
        {10, 4, 0, -3, -4, -3, -2, -1, 0, 0}, {2, 1, -2, -3, -5, -7, 0, 4, 9, 8},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},       {7, 14, -13, -6, -1, 8, 13, 7, 2, 6},
        {14, 10, 4, 0, -4, -3, -1, 1, 2, 3},  {2, 1, -2, -3, -5, -1, 7, 11, 15, 13},
        {8, 2, -4, -8, 1, 3, 8, 11, 14, 16},  {-3, 4, 10, 0, -11, 3, 9, 13, 6, 0},
        {18, 14, 8, 2, -3, -6, -1, 2, 5, 6},  {2, 1, -2, -4, -8, 4, 12, 16, 18, 15}};
    // Preset t is compared with presets[t - 1]; each preset has ten band values.
    for (int t = 1; t <= 12; ++t) EXPECT_EQ(headset.GetEqBands(t), presets[t - 1]) << t;
    EXPECT_TRUE(headset.GetCustomEqNames().empty());
    EXPECT_TRUE(headset.Entry()["LightList"].isArray());
}

TEST(ShippedDataTest, LightModeLists) {
    const LightModeLists keyboard = Modes(LightModel::Keyboard);
    // Mode counts per model in the shipped file, with keyboard modes 29 and 30 checked to carry
    // their own index as their value.
    ASSERT_EQ(keyboard.modes.size(), 35u);
    EXPECT_EQ(keyboard.modes[29].value, 29);
    EXPECT_EQ(keyboard.modes[30].value, 30);
    EXPECT_EQ(keyboard.areaModes.size(), 4u);
    EXPECT_EQ(Modes(LightModel::Mouse).modes.size(), 12u);
    EXPECT_EQ(Modes(LightModel::MousePad).modes.size(), 9u);
    EXPECT_EQ(Modes(LightModel::Headset).modes.size(), 9u);
    // For every model, each mode needs a text key, and ModeNumberOf must find it at its own index,
    // which fails if an earlier mode shares its value.
    for (const LightModel m :
         {LightModel::Keyboard, LightModel::Mouse, LightModel::MousePad, LightModel::Headset}) {
        const auto lists = Modes(m);
        for (std::size_t i = 0; i < lists.modes.size(); ++i) {
            EXPECT_FALSE(lists.modes[i].textKey.empty());
            // Reading a mode byte back must find the same mode.
            EXPECT_EQ(ModeNumberOf(lists.modes, lists.modes[i].value), static_cast<int>(i));
        }
    }
}

TEST(ShippedDataTest, LightLibraryEntriesNameShippedEffects) {
    // The capture spans all four installs and loads, so the final check covers each of them.
    platform::ScopedDebugCapture capture;
    struct Case {
        LightModel model;
        std::string kind;
        int effectMode;
    };
    // Each kind picks one effect mode to expand into steps: 0 for the keyboard, 9 for the mouse,
    // and 5 for the pad and the headset.
    for (const Case& c :
         {Case{LightModel::Keyboard, "keyboard", 0}, Case{LightModel::Mouse, "mouse", 9},
          Case{LightModel::MousePad, "MousePad", 5}, Case{LightModel::Headset, "HD", 5}}) {
        SCOPED_TRACE(c.kind);
        TempFolder device;
        ASSERT_TRUE(InstallDefaultLightLibrary(ShippedData(), device.Path(), c.model));
        // The installed library lists one custom effect name in group 0 for every shipped mode.
        EXPECT_EQ(LoadCustomEffectNames(device.Path() / kLightLibraryFileName, 0).size(),
                  Modes(c.model).modes.size());
        CBasicProfiledata data;
        LoadFactory(data, device, c.kind);
        LightRecord light = data.GetLightInfo();
        // The selection is set before LoadLibrary and GetEffectSteps are called.
        light.selectItem = static_cast<std::uint8_t>(c.effectMode);
        data.SetLightInfo(light);
        data.LoadLibrary(device.Path() / kLightLibraryFileName);
        const auto steps = data.GetEffectSteps();
        ASSERT_FALSE(steps.empty());
        // Every step needs a positive time, with light and speed each at most 4.
        for (const EffectStep& s : steps) {
            EXPECT_GT(s.time, 0);
            EXPECT_LE(s.light.light, 4);
            EXPECT_LE(s.light.speed, 4);
        }
    }
    // No identifier from the shipped library may be refused while installing or loading any of the
    // four kinds.
    EXPECT_FALSE(capture.Contains("refused identifier"));
}

TEST(ShippedDataTest, RecoilTablesHaveThirtyPlausibleBullets) {
    TempFolder user;
    RecoilData recoil;
    recoil.SetUserFolder(user.Path());
    recoil.SetDefaultFolder(ShippedData());
    // EnsureFiles first copies the shipped tables into the empty user folder.
    recoil.EnsureFiles();
    for (int g = 0; g < RecoilData::kGunCount; ++g) {
        const Json::Value events = recoil.ReadEvents(g);
        // A full table has 180 events, six per bullet, each with an integer Delay.
        ASSERT_EQ(events.size(), 180u) << g;
        for (Json::ArrayIndex e = 0; e < events.size(); ++e) {
            EXPECT_TRUE(events[e]["Delay"].isInt()) << g << " " << e;
        }
        int pulled = 0;
        // Each bullet must have no upward correction, a delay between 31 and 499, and an x of at
        // most 10.
        for (int b = 0; b < RecoilData::kBulletCount; ++b) {
            const Bullet bullet = recoil.ReadBullet(g, b);
            EXPECT_FALSE(bullet.yUp);  // recoil is compensated by pulling down
            EXPECT_GT(bullet.delay, 30);
            EXPECT_LT(bullet.delay, 500);
            EXPECT_LE(bullet.x, 10);
            pulled += bullet.y;
            // Event 6 × b is the first event of bullet b, for example event 18 for bullet 3, and
            // every one must encode to the same press bytes.
            const auto press =
                MacroLibrary::EncodeEvent(events[static_cast<Json::ArrayIndex>(6 * b)]).bytes;
            EXPECT_EQ(press, (std::array<std::uint8_t, 4>{10, 0, 0x81, 1}));
        }
        // The downward pull summed over all bullets must exceed 60.
        EXPECT_GT(pulled, 60) << g;
    }
}

TEST(ShippedDataTest, SharedFiles) {
    const auto languages = ReadLanguages(ShippedData() / kLanguageFileName);
    ASSERT_GE(languages.size(), 1u);
    EXPECT_EQ(languages[0].name, "English");
    // An unknown ID falls back to the first language.
    EXPECT_EQ(LanguageIndexOf(languages, 424242), 0);
    for (const LanguageEntry& l : languages) EXPECT_FALSE(l.file.empty());

    TempFolder user;
    // Reading with no user palette falls back to the shipped file and leaves a user copy behind,
    // as the exists check shows.
    const PaletteColors palette =
        ReadPalette(user.Path() / kPaletteFileName, ShippedData() / kPaletteFileName);
    EXPECT_EQ(palette.presets.size(), 20u);
    EXPECT_EQ(palette.presets[0], 0xFFFF0000u);
    EXPECT_EQ(palette.presetSelect, 4);
    EXPECT_TRUE(std::filesystem::exists(user.Path() / kPaletteFileName));

    const AudioStyles styles =
        ReadAudioStyles(user.Path() / kAudioStyleFileName, ShippedData() / kAudioStyleFileName);
    EXPECT_EQ(styles.names[2], "第三组");
    for (const auto level : styles.levels) EXPECT_LE(level, 9);
    EXPECT_TRUE(std::filesystem::exists(user.Path() / kAudioStyleFileName));
}

TEST(ShippedDataTest, FirstStartOfEveryDeviceKind) {
    // For each device kind, InitProfiles builds a first profile from that kind's shipped default,
    // and loading profile 0 must give an entry with LightInfo.
    for (const char* kind : {"keyboard", "mouse", "MousePad", "HD"}) {
        TempFolder device;
        ProfileList list;
        // ProfileList is given the device folder and the shipped default file for that kind.
        list.SetFolders(device.Path(), ShippedData() / (std::string(kind) + ".Json"));
        list.InitProfiles();
        CBasicProfiledata data;
        data.SetDefaultPath(ShippedData() / (std::string(kind) + ".Json"));
        data.SetProfilePath(list.GetProfileFile(0));
        EXPECT_TRUE(data.Load(data.GetProfilePath()).isMember("LightInfo")) << kind;
    }
}

}  // namespace
}  // namespace korvan::storage
