#include "devices/keyboard/KeyboardDevice.h"

#include <new>
#include <thread>

#include "devices/keyboard/KeyboardLightTables.h"
#include "devices/keyboard/MacroImage.h"
#include "panels/PanelNames.h"
#include "skin/Labels.h"
#include "skin/PaintManager.h"
#include "skin/Slider.h"
#include "storage/MacroLibrary.h"

namespace korvan::devices {
namespace {

using namespace std::chrono_literals;
using keyboard::ConfigBlock;

constexpr int kStreamedModeA = 29;
constexpr int kStreamedModeB = 30;
constexpr int kRequestReload = 0x402;  // the keyboard's own profile was switched
constexpr int kKeyPressFirst = 0x500;
constexpr int kKeyReleaseFirst = 0x600;
constexpr int kPowerStatusSize = 6;
constexpr int kPaintedKeys = 126;  // the keys the custom group buttons paint
// Function types of the page tabs that show the key assignment page.
constexpr int kKeyPageTypes[] = {2, 6};

// Values every keyboard object shares: the last change request the keyboard reported, and the
// running beat total of the audio ripple.
struct KeyboardShared {
    std::atomic<int> request{0};
    std::mutex beatLock;
    effects::BeatTotal beat;
};

KeyboardShared& Shared() {
    static KeyboardShared shared;
    return shared;
}

effects::LightRecord ToEffects(const storage::LightRecord& r) {
    return {r.selectItem,   r.light,           r.speed,       r.fx,         r.multiColor,
            r.red,          r.green,           r.blue,        r.reserved1,  r.reserved2,
            r.present,      r.zzccLedMode,     r.customGroup, r.oldLedMode, r.voiceLedModeSwitch,
            r.voiceLedMode, r.voiceSensitivity};
}

effects::AudioLightRecord ToEffects(const storage::AudioLightRecord& r) {
    return {r.audioMode, r.bkColorR, r.bkColorG,        r.bkColorB,      r.fgColorR,
            r.fgColorG,  r.fgColorB, r.sevenColorFlags, r.colorTypeFlags};
}

effects::EffectStep ToEffects(const storage::EffectStep& s) {
    return {ToEffects(s.light), s.time, s.cycle};
}

}  // namespace

CTarnisKeyboardDevice::CTarnisKeyboardDevice(DeviceContext context)
    : CTarnisUSBDevice(catalog::Product::Keyboard, std::move(context),
                       std::make_unique<storage::CKeyboardProfiledata>()),
      random_(static_cast<std::uint64_t>(ticks_.NowMs())),
      driver_(ticks_, random_),
      streamer_(CommandChannel()),
      switches_([this](std::string_view name) { return Control<skin::CControlUI>(name); }) {
    for (const std::string_view type : {skin::notify::kSelectChanged, skin::notify::kValueChanged})
        OnNotifyType(std::string(type), [this](skin::TNotifyUI& msg) { OnSwitchChanged(msg); });
}

CTarnisKeyboardDevice::~CTarnisKeyboardDevice() {
    // The threads call into this object: they end before it goes.
    streamer_.Stop();
    StopLightThread();
}

storage::CKeyboardProfiledata& CTarnisKeyboardDevice::Profile() {
    return static_cast<storage::CKeyboardProfiledata&>(ProfileData());
}

template <typename T>
T* CTarnisKeyboardDevice::Control(std::string_view name) const {
    skin::CPaintManagerUI* manager = GetManager();
    if (!manager) return nullptr;
    return dynamic_cast<T*>(
        manager->FindSubControlByName(const_cast<CTarnisKeyboardDevice*>(this), name));
}

// ---- key tables and settings ----

void CTarnisKeyboardDevice::ReadKeyTables() {
    devicelink::DeviceChannel& channel = CommandChannel();
    if (!channel.IsOpen()) return;
    channel.BeginSession();
    ReadDeviceInfo();
    if (!channel.SetBlockSize(static_cast<std::uint16_t>(KeyCount() * 3))) return;
    std::array<std::uint8_t, keyboard::kKeyMapSize> identity{};
    std::array<std::uint8_t, keyboard::kKeyMapSize> leds{};
    const bool read = channel.ReadKeyMap(identity) == devicelink::kResultSuccess &&
                      channel.ReadKeyLedMap(leds) == devicelink::kResultSuccess;
    channel.EndSession();
    // Half-read tables would place keys wrongly, and a key-map write built on them would wipe
    // the keyboard's keys: the tables last read stay.
    if (!read) return;
    identityMap_ = identity;
    ledMap_ = leds;
    tablesRead_ = true;
    positions_ = keyboard::BuildKeyPositions(identityMap_, ledMap_, KeyCount());
    driver_.SetKeyPositions(positions_);
}

void CTarnisKeyboardDevice::ReadDeviceInfo() {
    if (CommandChannel().ReadDeviceInfo(deviceInfo_) == devicelink::kResultSuccess)
        infoRead_ = true;
}

const storage::LightModeLists& CTarnisKeyboardDevice::Modes() {
    if (!modes_ && Context().folders)
        modes_ = storage::LoadLightModes(DefaultsFolder() / storage::kDefaultLightFileName,
                                         catalog::Product::Keyboard);
    if (!modes_) modes_.emplace();
    return *modes_;
}

keyboard::ConfigBlock CTarnisKeyboardDevice::LastReadBlock() const {
    std::lock_guard guard(blockLock_);
    return lastRead_;
}

int CTarnisKeyboardDevice::ReadSettings() {
    previousLight_ = lastLight_;
    devicelink::DeviceChannel& channel = CommandChannel();
    if (!channel.IsOpen()) return slot_;
    std::uint8_t slot = 0;
    if (channel.ReadConfigBlock(std::span(&slot, 1), 0) != devicelink::kResultSuccess) return slot_;
    ConfigBlock block{};
    if (channel.ReadConfigBlock(block,
                                static_cast<std::uint16_t>(slot * keyboard::kConfigSlotStride)) !=
        devicelink::kResultSuccess)
        return slot_;
    block[0] = slot;
    {
        std::lock_guard guard(blockLock_);
        lastRead_ = block;
    }
    slot_ = slot;
    reportedSlot_ = slot;  // what was read is no news
    const keyboard::ParsedBlock parsed =
        keyboard::ParseConfigBlock(block, Modes().modes, lightInfo_, system_);
    lastLight_ = parsed.light;
    lightInfo_ = parsed.light;
    system_.wFlag = parsed.system.wFlag;
    system_.key6Flag = parsed.system.key6Flag;
    system_.winFlag = parsed.system.winFlag;
    Profile().SetLightInfo(lightInfo_);
    Profile().SetKeyboardSystem(system_.ToWords());
    SaveProfile();
    PushLight();
    if (lightInfo_.selectItem == kCustomMode) ReadCustomGroup();
    return slot;
}

int CTarnisKeyboardDevice::WriteSettings(int slot, int slotByte, int, int, int) {
    const storage::LightRecord light = Profile().GetLightInfo();
    const auto system = keyboard::SystemStages::FromWords(Profile().GetKeyboardSystem());
    const ConfigBlock block =
        keyboard::BuildConfigBlock(LastReadBlock(), static_cast<std::uint8_t>(slotByte), light,
                                   keyboard::ModeByteOf(Modes().modes, light.selectItem), system);
    devicelink::DeviceChannel& channel = CommandChannel();
    if (channel.IsOpen()) channel.BeginSession();
    const int result = channel.WriteConfigBlock(
        block, static_cast<std::uint16_t>(slot * keyboard::kConfigSlotStride));
    if (channel.IsOpen()) channel.EndSession();
    // A block the keyboard did not take is reported, not passed off as written.
    return result;
}

void CTarnisKeyboardDevice::WriteSettingsFromPage() {
    settingsPending_ = true;
    devicelink::DeviceChannel& channel = CommandChannel();
    if (!channel.IsOpen()) return;  // written when the keyboard is read next
    // A route switch in the middle fails the write on the old route: once more on the new one.
    if (WriteSettings(0, 0) == devicelink::kResultSuccess ||
        (channel.IsOpen() && WriteSettings(0, 0) == devicelink::kResultSuccess))
        settingsPending_ = false;
}

int CTarnisKeyboardDevice::MacroCount() const {
    storage::MacroLibrary library;
    library.SetFolder(DeviceFolder());
    if (!library.LoadMacroList()) return 0;
    return static_cast<int>(library.Entries().size());
}

int CTarnisKeyboardDevice::WriteKeyMaps(int profileSlot, std::vector<storage::KeyRecord> keys) {
    devicelink::DeviceChannel& channel = CommandChannel();
    // Without the keyboard's own key tables every position would go out as nothing.
    if (!channel.IsOpen() || !tablesRead_) return devicelink::kResultNotOpen;
    ReadDeviceInfo();
    const keyboard::KeyMaps maps =
        keyboard::BuildKeyMaps(identityMap_, KeyCount(), positions_, keys, MacroCount());
    // The channel moves its block size: the maps go in full-size buffers.
    std::array<std::uint8_t, keyboard::kKeyMapSize> base{};
    std::array<std::uint8_t, keyboard::kKeyMapSize> fn{};
    std::copy(maps.base.begin(), maps.base.end(), base.begin());
    std::copy(maps.fn.begin(), maps.fn.end(), fn.begin());
    channel.BeginSession();
    int result = channel.WriteKeyMap(base, profileSlot);
    const int fnResult = channel.WriteFnKeyMap(fn, profileSlot);
    channel.EndSession();
    if (result == devicelink::kResultSuccess) result = fnResult;
    return result;
}

int CTarnisKeyboardDevice::WriteCurrentKeyMaps(int profileSlot) {
    return WriteKeyMaps(profileSlot, keys_);
}

void CTarnisKeyboardDevice::SelectKey(int key) {
    CTarnisUSBDevice::SelectKey(key);
    if (keyPanel_ && key >= 0 && key < static_cast<int>(keys_.size()))
        keyPanel_->ShowKeyRecord(key, keys_[static_cast<std::size_t>(key)], fnFlag_ != 0);
}

void CTarnisKeyboardDevice::StoreKeyRecord(const storage::KeyRecord& record) {
    const int key = SelectedKey();
    if (key < 0 || key >= static_cast<int>(keys_.size())) return;
    keys_[static_cast<std::size_t>(key)] = record;
    Profile().SetKeyList(keys_);
    SaveProfile();
}

void CTarnisKeyboardDevice::PruneMacroAssignments() {
    const int count = MacroCount();
    bool changed = false;
    for (storage::KeyRecord& key : keys_) {
        if (keyboard::IsMacroCode(key.baseEntry.code) && key.baseEntry.code.value1 >= count) {
            key.baseEntry = key.defaultEntry;
            changed = true;
        }
    }
    if (!changed) return;
    Profile().SetKeyList(keys_);
    SaveProfile();
}

void CTarnisKeyboardDevice::OnDeviceNotify(std::uint16_t value) {
    if (!CommandChannel().IsOpen()) return;
    const int high = value >> 8;
    if (high != 0x10 && high != 0x11) return;
    slot_ = value & 0x0F;
    if (high == 0x11) {
        std::lock_guard guard(blockLock_);
        lastRead_[17] = static_cast<std::uint8_t>((value >> 4) & 0x0F);
    }
    // The page is the UI thread's: the refresh runs there.
    if (skin::CPaintManagerUI* manager = GetManager())
        manager->SetTimer(this, kTimerKeyboardNotify, 10);
}

void CTarnisKeyboardDevice::DoEvent(skin::TEventUI& event) {
    if (event.Type == skin::UIEvent::Timer && event.wParam == kTimerKeyboardNotify) {
        if (skin::CPaintManagerUI* manager = GetManager())
            manager->KillTimer(this, kTimerKeyboardNotify);
        RefreshLightPanel();
        if (const int slot = Slot(); slot != std::exchange(reportedSlot_, slot))
            ReportEvent(DeviceEventKind::ProfileSwitched, slot);
        return;
    }
    CTarnisUSBDevice::DoEvent(event);
}

void CTarnisKeyboardDevice::OnEventCode(int code) {
    if (code == kEventKeyboardSettingsChanged) Shared().request = code;
    if (code >= kKeyPressFirst && code < kKeyPressFirst + 0x100) {
        OnKeyEvent(code - kKeyPressFirst, 1);
    } else if (code >= kKeyReleaseFirst && code < kKeyReleaseFirst + 0x100) {
        OnKeyEvent(code - kKeyReleaseFirst, 2);
    } else if (code > kEventKeyboardSettingsChanged) {
        OnDeviceNotify(static_cast<std::uint16_t>(code));
    }
    CTarnisUSBDevice::OnEventCode(code);
}

void CTarnisKeyboardDevice::OnDeviceChanged() {
    if (Shared().request.exchange(0) == kRequestReload) {
        // The keyboard switched its profile: the profile file is read again. The profile
        // selector and the key marks follow with their panels.
        LoadProfile();
    }
    ReadSettings();
    RefreshLightPanel();
}

void CTarnisKeyboardDevice::RefreshPower() {
    devicelink::DeviceChannel& channel = CommandChannel();
    if (!channel.IsOpen() || WindowHidden() || !channel.QueryLink()) return;
    std::array<std::uint8_t, kPowerStatusSize> status{};
    if (channel.ReadPowerStatus(status, kPowerStatusSize, 0) != devicelink::kResultSuccess) return;
    status[3] = channel.viaReceiver() ? 1 : 0;
    ShowPower(status);
}

void CTarnisKeyboardDevice::LoadFromDevice() {
    ReadKeyTables();
    LoadProfile();
    // A switch changed while the keyboard could not take it goes first, or the read would
    // take it back.
    if (settingsPending_ && WriteSettings(0, 0) == devicelink::kResultSuccess)
        settingsPending_ = false;
    ReadSettings();
    RefreshLightPanel();
    StartLightThread();
    streamer_.Start();
}

int CTarnisKeyboardDevice::LoadProfile() {
    SaveProfileFiles();
    if (GetProfileName().empty()) return 0;
    if (Profile().Load(CurrentProfileFile()).isNull()) return 0;
    keys_ = Profile().GetKeyList();
    system_ = keyboard::SystemStages::FromWords(Profile().GetKeyboardSystem());
    fnFlag_ = Profile().GetFnKeysetFlag();
    ApplyProfile();
    return 1;
}

// ---- lighting ----

bool CTarnisKeyboardDevice::RendersOffScreen() const {
    const int mode = lightMode_.load();
    return mode == kStreamedModeA || mode == kStreamedModeB;
}

void CTarnisKeyboardDevice::PushLight() {
    lightMode_ = lightInfo_.selectItem;
    SetLightFromRecord(lightInfo_);
    driver_.SetLight(ToEffects(lightInfo_), ToEffects(audio_));
}

void CTarnisKeyboardDevice::ApplyProfile() {
    lightInfo_ = Profile().GetLightInfo();
    audio_ = Profile().GetAudioLightInfo();
    std::vector<effects::LightRecord> list;
    for (const storage::LightRecord& r : Profile().GetLightList()) list.push_back(ToEffects(r));
    std::vector<effects::EffectStep> steps;
    for (const storage::EffectStep& s : Profile().GetEffectSteps()) steps.push_back(ToEffects(s));
    driver_.SetLists(std::move(list), std::move(steps));
    PushLight();
    if (lightInfo_.selectItem == kCustomMode) {
        const int group = Profile().GetCustomGroupIndex();
        if (lightPanel_) lightPanel_->SelectCustomGroup(group);
        lightInfo_.customGroup = static_cast<std::uint8_t>(group);
        LoadCustomGroup();
    }
}

void CTarnisKeyboardDevice::SetLightParameters(std::uint32_t word1, std::uint32_t word2,
                                               std::uint32_t option1, std::uint32_t option2,
                                               std::uint32_t option3) {
    const auto byte = [](std::uint32_t word, int i) {
        return static_cast<std::uint8_t>(word >> (8 * i));
    };
    storage::LightRecord light = lightInfo_;
    light.selectItem = byte(word1, 0);
    light.light = byte(word1, 1);
    light.speed = byte(word1, 2);
    light.fx = byte(word1, 3);
    light.multiColor = byte(word2, 0);
    light.red = byte(word2, 1);
    light.green = byte(word2, 2);
    light.blue = byte(word2, 3);
    CTarnisUSBDevice::SetLightParameters(word1, word2, option1, option2, option3);
    SetLightInfo(light);
}

void CTarnisKeyboardDevice::SetLightInfo(const storage::LightRecord& light) {
    lightInfo_ = light;
    keyboard::ApplyAudioSwitch(lightInfo_);
    Profile().SetLightInfo(lightInfo_);
    PushLight();
}

void CTarnisKeyboardDevice::RefreshLightPanel() {
    modes_.reset();  // the lists are read again on every refresh
    const storage::LightModeLists& modes = Modes();
    const std::vector<std::string> macroNames = MacroNames();
    if (auto* panel = keySet_.Panel()) panel->SetMacroNames(macroNames);
    RefreshKeyNames();
    if (lightPanel_) {
        lightPanel_->FillLists(modes, storage::LoadCustomEffectNames(LightLibraryFile(), 0),
                               macroNames);
        lightPanel_->ShowLightInfo(lightInfo_);
        lightPanel_->SetAudioLightInfo(audio_);
        lightPanel_->SelectCustomGroup(lightInfo_.customGroup);
    }
    Profile().SetCustomGroupIndex(lightInfo_.customGroup);
    SaveProfile();
    switches_.Show(system_);
    if (auto* slider = Control<skin::CSliderUI>("voice_sensitivity"))
        slider->SetValue(lightInfo_.voiceSensitivity);
    if (auto* label = Control<skin::CLabelUI>("voice_sensitivity_value"))
        label->SetText(std::to_string(lightInfo_.voiceSensitivity));
    UpdateKeyAvailability();
}

std::chrono::milliseconds CTarnisKeyboardDevice::LightPass() {
    devicelink::DeviceChannel& channel = CommandChannel();
    if (!channel.IsOpen() || channel.lightSynced()) return 100ms;
    // Nobody looks and nothing streams: sleep until the page comes back or the mode changes.
    if (!FramesWanted()) return std::chrono::hours(1);
    const std::chrono::milliseconds pause = driver_.Pass();
    const keyboard::KeyboardLightDriver::Colours colours = driver_.CurrentColours();
    std::lock_guard guard(LedLock());
    std::vector<effects::LedColour>& leds = LedColours();
    std::copy_n(colours.begin(), std::min(colours.size(), leds.size()), leds.begin());
    return pause;
}

void CTarnisKeyboardDevice::RenderLights() {
    if (!SoftwareLightControl()) return;
    std::vector<effects::LedColour> colours;
    {
        std::lock_guard guard(LedLock());
        colours = LedColours();
    }
    // Hidden to the tray the stream goes on, the picture waits.
    if (IsVisible() && !WindowHidden()) {
        for (std::size_t i = 0; i < colours.size(); ++i) {
            CDeviceKeyButtonUI* button = LightButton(static_cast<int>(i));
            if (button && button->IsVisible()) button->SetLed(colours[i]);
        }
    }
    const int mode = lightInfo_.selectItem;
    if ((mode == kStreamedModeA || mode == kStreamedModeB) && CommandChannel().IsOpen())
        streamer_.Offer(keyboard::BuildStreamFrame(colours, positions_));
}

std::vector<storage::KeyColor> CTarnisKeyboardDevice::ColourVector() const {
    const keyboard::KeyboardLightDriver::Colours colours = driver_.CurrentColours();
    std::vector<storage::KeyColor> out;
    out.reserve(colours.size());
    for (const effects::LedColour& c : colours) out.push_back({c.red, c.green, c.blue, c.alpha});
    return out;
}

void CTarnisKeyboardDevice::SetColourVector(const std::vector<storage::KeyColor>& colours) {
    for (std::size_t i = 0; i < colours.size() && i < keyboard::kKeyIndexCount; ++i) {
        const storage::KeyColor& c = colours[i];
        driver_.SetColour(static_cast<int>(i), {c.red, c.green, c.blue, c.alpha});
    }
}

void CTarnisKeyboardDevice::WriteCustomGroup(bool scaleByAlpha) {
    if (!scaleByAlpha && lightInfo_.selectItem != kCustomMode) return;
    const keyboard::LedTable table =
        keyboard::BuildGroupTable(ColourVector(), positions_, scaleByAlpha);
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::size_t>(KeyCount()) * 3, keyboard::kLedTableSize);
    const int result = CommandChannel().WriteKeyColors(
        std::span(table).first(length), lightInfo_.customGroup, keyboard::kColourGroupStride);
    if (result != devicelink::kResultSuccess && CommandChannel().IsOpen())
        std::this_thread::sleep_for(keyboard::kStreamFailurePause);  // the keyboard's recovery
}

void CTarnisKeyboardDevice::ReadCustomGroup() {
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::size_t>(KeyCount()) * 3, keyboard::kLedTableSize);
    std::array<std::uint8_t, keyboard::kLedTableSize> table{};
    if (CommandChannel().ReadKeyColors(std::span(table).first(length), lightInfo_.customGroup,
                                       keyboard::kColourGroupStride) != devicelink::kResultSuccess)
        return;
    const int group = lightInfo_.customGroup;
    std::vector<storage::KeyColor> colours =
        keyboard::ParseGroupTable(std::span(table).first(length), positions_,
                                  Profile().GetCustomColors(group, keyboard::kKeyIndexCount));
    Profile().SetCustomColors(colours, group);
    SaveProfile();
    SetColourVector(Profile().GetCustomColors(group, keyboard::kKeyIndexCount));
    WriteCustomGroup(false);
}

void CTarnisKeyboardDevice::ResetToDefaults() {
    CTarnisUSBDevice::ResetToDefaults();
    keys_ = Profile().GetKeyList();
    system_ = keyboard::SystemStages::FromWords(Profile().GetKeyboardSystem());
    fnFlag_ = Profile().GetFnKeysetFlag();
    // The base refreshed the page before the switches above were reset.
    RefreshLightPanel();
    // The reset group goes to the keyboard whatever the mode, as the keyboard shows it.
    SetColourVector(Profile().GetCustomColors(lightInfo_.customGroup, keyboard::kKeyIndexCount));
    WriteCustomGroup(true);
}

void CTarnisKeyboardDevice::SetCustomGroup(int group) {
    if (lightPanel_) lightPanel_->SelectCustomGroup(group);
    Profile().SetCustomGroupIndex(group);
    lightInfo_.customGroup = static_cast<std::uint8_t>(group);
    Profile().SetLightInfo(lightInfo_);
    SaveProfile();
}

void CTarnisKeyboardDevice::LoadCustomGroup() {
    SetColourVector(Profile().GetCustomColors(lightInfo_.customGroup, keyboard::kKeyIndexCount));
    WriteCustomGroup(false);
}

void CTarnisKeyboardDevice::PaintCustomKey(int key) {
    if (lightInfo_.selectItem != kCustomMode || key < 0 || key >= keyboard::kKeyIndexCount) return;
    driver_.SetColour(key, {lightInfo_.red, lightInfo_.green, lightInfo_.blue, 255});
    const int group = lightPanel_ ? lightPanel_->SelectedCustomGroup() : lightInfo_.customGroup;
    if (group >= 0) Profile().SetCustomColors(ColourVector(), group);
    SaveProfile();
    WriteCustomGroup(false);
}

void CTarnisKeyboardDevice::PaintCustomGroup(std::uint8_t red, std::uint8_t green,
                                             std::uint8_t blue) {
    for (int key = 0; key < kPaintedKeys; ++key) driver_.SetColour(key, {red, green, blue, 255});
    const int group = lightPanel_ ? lightPanel_->SelectedCustomGroup() : lightInfo_.customGroup;
    if (group >= 0) Profile().SetCustomColors(ColourVector(), group);
    SaveProfile();
    WriteCustomGroup(false);
}

void CTarnisKeyboardDevice::SetAudioLightInfo(const storage::AudioLightRecord& audio) {
    audio_ = audio;
    Profile().SetAudioLightInfo(audio_);
    PushLight();
}

void CTarnisKeyboardDevice::AudioLevels(std::span<const std::int32_t> levels) {
    KeyboardShared& shared = Shared();
    std::lock_guard guard(shared.beatLock);
    driver_.AudioLevels(levels, shared.beat);
}

void CTarnisKeyboardDevice::AudioSpectrum(std::span<const std::int32_t> values) {
    driver_.AudioSpectrum(values);
}

void CTarnisKeyboardDevice::OnKeyEvent(int position, int action) {
    driver_.OnKeyEvent(position, action);
}

// ---- macros and the Fn layer ----

std::vector<int> CTarnisKeyboardDevice::LoadMacroLibrary() {
    return keyboard::UsedMacros(keys_, positions_, MacroCount());
}

int CTarnisKeyboardDevice::WriteMacros(const std::vector<int>& macros) {
    devicelink::DeviceChannel& channel = CommandChannel();
    if (channel.IsOpen()) ReadDeviceInfo();
    storage::MacroLibrary library;
    library.SetFolder(DeviceFolder());
    if (!library.LoadMacroList() || library.Entries().empty() || macros.empty()) return 0;
    const std::vector<storage::MacroEntry>& entries = library.Entries();
    try {
        std::vector<keyboard::MacroEvents> records;
        for (const int p : macros) {
            keyboard::MacroEvents& events = records.emplace_back();
            // A macro whose file is missing or unreadable goes as a macro without events.
            if (p < 0 || p >= static_cast<int>(entries.size())) continue;
            const Json::Value list =
                library.ReadMacroEvents(entries[static_cast<std::size_t>(p)].id);
            if (!list.isArray()) continue;
            for (const Json::Value& event : list)
                events.push_back(storage::MacroLibrary::EncodeEvent(event).bytes);
        }
        const std::size_t size = keyboard::MacroImageSize(records);
        // A keyboard never read has no known memory: nothing goes out and nothing is too large.
        if (!infoRead_) return 0;
        if (const int overflow = keyboard::MacroOverflow(size, MacroCapacity())) return overflow;
        const std::vector<std::uint8_t> image = keyboard::BuildMacroImage(records);
        if (channel.IsOpen()) {
            channel.BeginSession();
            channel.WriteMacroData(image);
            channel.EndSession();
        }
    } catch (const std::bad_alloc&) {
        return keyboard::kMacrosNoMemory;
    }
    return 0;
}

std::optional<std::string_view> CTarnisKeyboardDevice::KeyLabelOf(int key) const {
    if (key < 0 || key >= static_cast<int>(keys_.size())) return keyboard::KeyTextOfIndex(key);
    const storage::KeyRecord& record = keys_[static_cast<std::size_t>(key)];
    const storage::KeyAssignmentCode code = fnFlag_ ? record.fnEntry.code : record.baseEntry.code;
    if (code == storage::KeyAssignmentCode{} || code == record.defaultEntry.code)
        return keyboard::KeyTextOfIndex(key);
    return keyboard::KeyTextOf(code);
}

void CTarnisKeyboardDevice::ToggleFnLayer() {
    fnFlag_ = fnFlag_ ? 0 : 1;
    Profile().SetFnKeysetFlag(fnFlag_);
    SaveProfile();
    RefreshLightPanel();
}

void CTarnisKeyboardDevice::ShowFunction(int functionType) {
    CTarnisUSBDevice::ShowFunction(functionType);
    UpdateKeyAvailability();
}

void CTarnisKeyboardDevice::UpdateKeyAvailability() {
    const int type = GetFunctionType();
    const bool keyPage = std::find(std::begin(kKeyPageTypes), std::end(kKeyPageTypes), type) !=
                         std::end(kKeyPageTypes);
    auto* layout = Control<skin::CControlUI>("Keyset_Fn_Layout");
    if (layout) layout->SetVisible(keyPage);
    for (int key = 0; key < keyboard::kKeyIndexCount; ++key) {
        CDeviceKeyButtonUI* button = KeyButton(key);
        if (!button) continue;
        const bool blocked = keyPage && (key == keyboard::kFnKeyIndex ||
                                         (fnFlag_ && keyboard::HasFixedFnFunction(key)));
        button->SetEnabled(!blocked);
    }
    if (auto* option = Control<skin::COptionUI>("keyset_fn"); option && keyPage)
        option->Selected(fnFlag_ != 0, false);
}

// ---- the page's own switches ----

void CTarnisKeyboardDevice::BindPageControls() {
    switches_.Show(system_);
    if (auto* panel = Control<panels::CKeySetControlUI>(panels::kKeySetPanel)) {
        keySet_.Attach(*panel, MacroNames());
        if (!keyPanel_) keyPanel_ = &keySet_;
    }
    if (!lightPanel_ || lightPanel_ == pagePanel_.get()) {  // one set from outside stays
        pagePanel_.reset();
        lightPanel_ = nullptr;
        if (panels::CLightControlUI* panel = LightPanel()) {
            pagePanel_ = std::make_unique<keyboard::LightPanelLink>(*panel);
            lightPanel_ = pagePanel_.get();
        }
    }
}

std::vector<std::string> CTarnisKeyboardDevice::MacroNames() const {
    if (!Context().folders) return {};  // a page without data folders has no library
    storage::MacroLibrary library;
    library.SetFolder(DeviceFolder());
    return library.LoadMacroList() ? library.GetMacroNames() : std::vector<std::string>{};
}

void CTarnisKeyboardDevice::RefreshKeyNames() {
    const std::vector<std::string> macroNames = MacroNames();
    for (int key = 0; key < static_cast<int>(keys_.size()); ++key)
        if (CDeviceKeyButtonUI* button = KeyButton(key))
            keyboard::ShowKeyName(*button, key, keys_[static_cast<std::size_t>(key)], fnFlag_ != 0,
                                  macroNames);
}

void CTarnisKeyboardDevice::SaveSystem() {
    Profile().SetKeyboardSystem(system_.ToWords());
    SaveProfile();
}

void CTarnisKeyboardDevice::OnSwitchChanged(skin::TNotifyUI& msg) {
    if (msg.pSender && msg.pSender->GetName() == "keyset_fn") {
        auto* option = dynamic_cast<skin::COptionUI*>(msg.pSender);
        if (option && option->IsSelected() != (fnFlag_ != 0)) ToggleFnLayer();
        return;
    }
    switch (switches_.Apply(msg, system_)) {
        case keyboard::SwitchEffect::None:
            return;
        case keyboard::SwitchEffect::Store:
            SaveSystem();
            return;
        case keyboard::SwitchEffect::StoreAndWrite:
            SaveSystem();
            WriteSettingsFromPage();
            return;
    }
}

}  // namespace korvan::devices
