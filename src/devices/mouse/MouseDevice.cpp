/*
 * Keeps one mouse's page and link in step: it reads the device information and key map, reads and
 * writes the 71-byte settings block at the onboard profile's 128-byte stride, and sends key maps,
 * macros and recoil tables, each write inside a channel session. LoadFromDevice fixes the order:
 * ReadInitial, then the profile, then the settings block, then the page refresh and the light
 * thread. The last block read (block_, under blockLock_) is shared with the notification path,
 * which patches its slot and stage bytes and hands the rest to a UI-thread timer. The preview
 * effects, their custom steps and frame clock sit under previewLock_ for the light thread's
 * LightPass.
 */
#include "devices/mouse/MouseDevice.h"

#include <algorithm>

#include "devices/effects/FramePeriods.h"
#include "devices/keyboard/KeyTables.h"
#include "devices/keyboard/MacroImage.h"
#include "devices/mouse/MousePageHandlers.h"
#include "panels/LightControl.h"
#include "skin/Edit.h"
#include "skin/Labels.h"
#include "skin/List.h"
#include "skin/Slider.h"
#include "storage/MacroLibrary.h"
#include "storage/RecoilData.h"

namespace korvan::devices {
namespace {

using namespace std::chrono_literals;
namespace fx = effects;

// Passed to the current mode's effects as a press; any larger code is a device notification
// decoded by OnDeviceNotify.
constexpr int kPressNotification = 0x403;
// Byte 3 of this status is overwritten with the link kind before it is shown.
constexpr int kPowerStatusSize = 6;
// The effects count system ticks of 1/64 s.
constexpr std::chrono::microseconds kTick{15625};
constexpr int kRowHeight = 25;
constexpr int kLabelWidth = 200;
constexpr int kAssignmentWidth = 180;
constexpr skin::Color kAssignmentColour = 0xFF0099FF;
// The active stage's slider gets the first thumb, every other stage the second.
constexpr std::string_view kActiveThumb = "Control/SliderBar1_Thumb.png";
constexpr std::string_view kThumb = "Control/SliderBar2_Thumb.png";

// Positional aggregate initialisation, so this list must follow fx::LightRecord's member order
// exactly.
fx::LightRecord ToEffects(const storage::LightRecord& r) {
    return {r.selectItem,   r.light,           r.speed,       r.fx,         r.multiColor,
            r.red,          r.green,           r.blue,        r.reserved1,  r.reserved2,
            r.present,      r.zzccLedMode,     r.customGroup, r.oldLedMode, r.voiceLedModeSwitch,
            r.voiceLedMode, r.voiceSensitivity};
}

// Builds control names from a prefix and index, e.g. ("DPI_slider_", 2) gives "DPI_slider_2".
std::string Indexed(std::string_view prefix, int n) {
    return std::string(prefix) + std::to_string(n);
}

}  // namespace

// Until ReadInitial succeeds every logical button maps to kNoPosition, and the page handlers run
// with empty services until SetPageServices replaces them.
CTarnisMouseDevice::CTarnisMouseDevice(DeviceContext context)
    : CTarnisUSBDevice(catalog::Product::Mouse, std::move(context),
                       std::make_unique<storage::CMouseProfiledata>()),
      random_(static_cast<std::uint64_t>(ticks_.NowMs())),
      page_(std::make_unique<mouse::MousePageHandlers>(mouse::MousePageServices{})) {
    map_.fill(mouse::kNoPosition);
}

// The handlers are rebuilt rather than patched, so their links are shown again from the new
// services.
void CTarnisMouseDevice::SetPageServices(mouse::MousePageServices services) {
    page_ = std::make_unique<mouse::MousePageHandlers>(std::move(services));
    pageServicesSet_ = true;
    page_->ShowLinks(*this);
}

// Returns false for a sender from another page so the caller can offer the message elsewhere.
bool CTarnisMouseDevice::HandlePageNotify(skin::TNotifyUI& msg) {
    // Every page has controls of the same names: only this page's own one counts.
    skin::CPaintManagerUI* manager = GetManager();
    // A lookup by name inside this page that finds a different control means the sender belongs to
    // another page with the same names.
    if (!manager || !msg.pSender ||
        manager->FindSubControlByName(this, msg.pSender->GetName()) != msg.pSender)
        return false;
    return page_->Handle(*this, msg);
}

CTarnisMouseDevice::~CTarnisMouseDevice() {
    // The threads call into this object: they end before it goes.
    Shutdown();
}

// The constructor installs a CMouseProfiledata as the profile data, which this downcast relies on.
storage::CMouseProfiledata& CTarnisMouseDevice::Profile() {
    return static_cast<storage::CMouseProfiledata&>(ProfileData());
}

// Kept for WritePageSettings, which narrows them to 16 bits.
void CTarnisMouseDevice::SetScreenSize(int width, int height) {
    screenWidth_ = width;
    screenHeight_ = height;
}

// A wired mouse counts as always up; only a receiver link is queried.
bool CTarnisMouseDevice::LinkUp() {
    devicelink::DeviceChannel& channel = CommandChannel();
    return !channel.viaReceiver() || channel.QueryLink();
}

// info_ is replaced only on a successful read, so a failed read keeps the last good record;
// infoRead_ is never cleared here.
bool CTarnisMouseDevice::ReadDeviceInfo() {
    mouse::DeviceInfo info{};
    if (!LinkUp() || CommandChannel().ReadDeviceInfo(info) != devicelink::kResultSuccess)
        return false;
    info_ = info;
    infoRead_ = true;
    return true;
}

// Loaded once and cached; without folders or with a failed load an empty list is cached, so
// nothing is retried until RefreshLightPanel resets the cache.
const storage::LightModeLists& CTarnisMouseDevice::Modes() {
    if (!modes_ && Context().folders)
        modes_ = storage::LoadLightModes(DefaultsFolder() / storage::kDefaultLightFileName,
                                         catalog::Product::Mouse);
    if (!modes_) modes_.emplace();
    return *modes_;
}

// Reads the macro list from disk on each call; 0 when it cannot be loaded.
int CTarnisMouseDevice::MacroCount() const {
    storage::MacroLibrary library;
    library.SetFolder(DeviceFolder());
    if (!library.LoadMacroList()) return 0;
    return static_cast<int>(library.Entries().size());
}

// ---- reads ----

int CTarnisMouseDevice::ReadInitial() {
    // Returns 1 only when both the device information and the key map were read.
    devicelink::DeviceChannel& channel = CommandChannel();
    if (!channel.IsOpen() || !LinkUp()) return 0;
    channel.BeginSession();
    int result = 0;
    std::array<std::uint8_t, mouse::kKeyMapSize> keyMap{};
    if (ReadDeviceInfo()) {
        // Three bytes per button, e.g. 8 buttons give 24; more than 170 buttons exceed the
        // 512-byte map and fail the read.
        const std::size_t size = static_cast<std::size_t>(Info().buttonCount) * 3;
        if (size <= mouse::kKeyMapSize && channel.SetBlockSize(static_cast<std::uint16_t>(size)) &&
            channel.ReadKeyMap(keyMap) == devicelink::kResultSuccess)
            result = 1;
    }
    // The session ends on every path: a mouse left in a session would refuse its own input.
    channel.EndSession();
    // On failure the previous key map and button map stay in place.
    if (!result) return 0;
    keyMap_ = keyMap;
    map_ = mouse::BuildButtonMap(keyMap_, Info().buttonCount);
    const mouse::MouseInfo info = Info();
    // The sliders work in positions, not DPI: 0 up to the highest position the device reports.
    for (int n = 0; n < mouse::kStageCount; ++n) {
        if (auto* slider = Control<skin::CSliderUI>(Indexed("DPI_slider_", n))) {
            slider->SetMinValue(0);
            slider->SetMaxValue(info.highestPosition);
        }
    }
    return 1;
}

// Returns a copy taken under the lock, as OnDeviceNotify writes the block from the event thread.
mouse::ConfigBlock CTarnisMouseDevice::LastReadBlock() const {
    std::lock_guard guard(blockLock_);
    return block_;
}

int CTarnisMouseDevice::OnboardProfile() const {
    std::lock_guard guard(blockLock_);
    return block_[0];
}

// The light is marked unsynced and the previous block saved before any early return.
int CTarnisMouseDevice::ReadSettings() {
    devicelink::DeviceChannel& channel = CommandChannel();
    SetLightSynced(false);
    {
        std::lock_guard guard(blockLock_);
        previousBlock_ = block_;
    }
    if (!channel.IsOpen() || !LinkUp()) return 0;
    std::uint8_t profile = 0;
    // A one-byte read at address 0 yields the onboard profile, which picks the block's address.
    if (channel.ReadConfigBlock(std::span(&profile, 1), 0) != devicelink::kResultSuccess) return 0;
    mouse::ConfigBlock raw{};
    // The block sits at profile x 128, e.g. profile 2 reads from address 256.
    if (channel.ReadConfigBlock(raw,
                                static_cast<std::uint16_t>(profile * mouse::kConfigBlockStride)) !=
        devicelink::kResultSuccess)
        return 0;
    // The current light record is the base for fields the block does not carry, so the profile
    // must be loaded before this read.
    const mouse::ReadBlock read = mouse::ParseConfigBlock(raw, profile, Modes().modes, lightInfo_);
    {
        std::lock_guard guard(blockLock_);
        block_ = read.bytes;
    }
    lightInfo_ = read.light;
    // -1 means the mouse reported no valid stage: the page's active stage is left as it was.
    if (read.activeStage >= 0) SetActiveStage(read.activeStage);
    reportedSlot_ = profile;  // what was read is no news
    Profile().SetLightInfo(lightInfo_);
    // The decoded light is stored in the profile and saved before the page shows it.
    SaveProfile();
    SetLightFromRecord(lightInfo_);
    return 1;
}

// Each step runs even if an earlier one failed; the profile loads before the block read so its
// light record serves as the block's base.
void CTarnisMouseDevice::LoadFromDevice() {
    ReadInitial();
    LoadProfile();
    ReadSettings();
    RefreshLightPanel();
    StartLightThread();
}

// Only the settings block is read again; device information and key map keep their last values.
void CTarnisMouseDevice::OnDeviceChanged() {
    ReadSettings();
    RefreshLightPanel();
}

void CTarnisMouseDevice::RefreshPower() {
    devicelink::DeviceChannel& channel = CommandChannel();
    // Skipped while the window is hidden or the link does not answer.
    if (!channel.IsOpen() || WindowHidden() || !channel.QueryLink()) return;
    std::array<std::uint8_t, kPowerStatusSize> status{};
    if (channel.ReadPowerStatus(status, kPowerStatusSize, 0) != devicelink::kResultSuccess) return;
    status[3] = channel.viaReceiver() ? 1 : 0;
    ShowPower(status);
}

// A wired mouse is never reported as linked here.
bool CTarnisMouseDevice::IsLinked() {
    devicelink::DeviceChannel& channel = CommandChannel();
    return channel.IsOpen() && channel.viaReceiver() && channel.QueryLink();
}

// ---- writes ----

int CTarnisMouseDevice::WriteSettings(int block, int byte0, int byte59, int width, int height) {
    // The block is built from the profile before the channel is checked, so the write always
    // reflects the profile's current values.
    storage::CMouseProfiledata& profile = Profile();
    mouse::BlockInputs in;
    in.profileByte = static_cast<std::uint8_t>(byte0);
    in.byte59 = static_cast<std::uint8_t>(byte59);
    in.screenWidth = static_cast<std::uint16_t>(width);
    in.screenHeight = static_cast<std::uint16_t>(height);
    in.light = profile.GetLightInfo();
    in.modeValue = mouse::ModeValueOf(Modes().modes, in.light.selectItem);
    // The polling rate is the high half of system word 2, the same half ShowPollingRate shows.
    in.pollingRate = static_cast<int>(profile.GetMouseSystem()[2] >> 16);
    in.activeStage = profile.GetActiveStage();
    in.stages = profile.GetDpiStages();
    in.corrections = profile.GetCorrections();
    const mouse::ConfigBlock bytes = mouse::BuildConfigBlock(in);

    devicelink::DeviceChannel& channel = CommandChannel();
    // A closed channel gives kResultNotOpen; a lost link gives 0.
    if (!channel.IsOpen()) return devicelink::kResultNotOpen;
    if (!LinkUp()) return 0;
    channel.BeginSession();
    if (!LinkUp()) return 0;
    // The block address is block x 128, the same stride ReadSettings reads with.
    const int result = channel.WriteConfigBlock(
        bytes, static_cast<std::uint16_t>(block * mouse::kConfigBlockStride));
    if (!LinkUp()) return 0;
    channel.EndSession();
    // A block the mouse did not take is reported, not passed off as written.
    return result == devicelink::kResultSuccess ? 1 : 0;
}

int CTarnisMouseDevice::WritePageSettings() {
    // Always block 0, profile byte 0 and byte 59 set to 1, with the stored screen size.
    return WriteSettings(0, 0, 1, screenWidth_, screenHeight_);
}

int CTarnisMouseDevice::WriteKeyMaps(const std::vector<storage::KeyRecord>& keys) {
    devicelink::DeviceChannel& channel = CommandChannel();
    // Without the mouse's own button map every position would go out as nothing.
    if (!channel.IsOpen() || !infoRead_ || !ReadDeviceInfo()) return 0;
    const int count = Info().buttonCount;
    if (count * 3 > static_cast<int>(mouse::kKeyMapSize)) return 0;
    const mouse::KeyMapImage image = mouse::BuildKeyMap(keyMap_, count, map_, keys, MacroCount());
    // The image goes into a zeroed 512-byte buffer; the block size set below limits the transfer
    // to count x 3 bytes.
    std::array<std::uint8_t, mouse::kKeyMapSize> bytes{};
    std::copy(image.bytes.begin(), image.bytes.end(), bytes.begin());
    channel.SetBlockSize(static_cast<std::uint16_t>(count * 3));
    if (!LinkUp()) return 0;
    channel.BeginSession();
    if (!LinkUp()) return 0;
    const int result = channel.WriteKeyMap(bytes, 0);
    if (!LinkUp()) return 0;
    channel.EndSession();
    return result == devicelink::kResultSuccess ? 1 : 0;
}

// The argument is ignored: the current key list is always written.
int CTarnisMouseDevice::WriteCurrentKeyMaps(int) {
    return WriteKeyMaps(keys_);
}

// Library positions of the macros the current keys name, counted through the button map.
std::vector<int> CTarnisMouseDevice::LoadMacroLibrary() {
    return mouse::UsedMacros(map_, keys_, MacroCount());
}

// Returns 0 on success, kMacrosNoMemory on any failure, or the overflow code when the image
// exceeds the mouse's capacity.
int CTarnisMouseDevice::WriteMacros(const std::vector<int>& macros) {
    devicelink::DeviceChannel& channel = CommandChannel();
    if (!channel.IsOpen() || !ReadDeviceInfo()) return keyboard::kMacrosNoMemory;
    storage::MacroLibrary library;
    library.SetFolder(DeviceFolder());
    if (!library.LoadMacroList()) return keyboard::kMacrosNoMemory;
    const std::vector<storage::MacroEntry>& entries = library.Entries();
    std::vector<keyboard::MacroEvents> records;
    for (const int p : macros) {
        // Every requested position gets a slot, even an out-of-range or unreadable one left empty,
        // so each macro keeps the number the key map gave it.
        keyboard::MacroEvents& events = records.emplace_back();
        if (p < 0 || p >= static_cast<int>(entries.size())) continue;
        const Json::Value list = library.ReadMacroEvents(entries[static_cast<std::size_t>(p)].id);
        if (!list.isArray()) continue;
        for (const Json::Value& event : list)
            events.push_back(storage::MacroLibrary::EncodeEvent(event).bytes);
    }
    const std::size_t size = keyboard::MacroImageSize(records);
    // The size is checked against the capacity in the information just read, before the image is
    // built.
    if (const int overflow =
            keyboard::MacroOverflow(size, static_cast<std::size_t>(Info().macroCapacity)))
        return overflow;
    const std::vector<std::uint8_t> image = keyboard::BuildMacroImage(records);
    if (!LinkUp()) return keyboard::kMacrosNoMemory;
    channel.BeginSession();
    if (!LinkUp()) return keyboard::kMacrosNoMemory;
    const int result = channel.WriteMacroData(image);
    if (!LinkUp()) return keyboard::kMacrosNoMemory;
    channel.EndSession();
    return result == devicelink::kResultSuccess ? 0 : keyboard::kMacrosNoMemory;
}

void CTarnisMouseDevice::PruneMacroAssignments() {
    // Nothing is saved or written when no key named a missing macro.
    if (!mouse::PruneMacros(keys_, MacroCount())) return;
    Profile().SetKeyList(keys_);
    SaveProfile();
    MarkChangedButtons();
    FillButtonList();
    WriteKeyMaps(keys_);
}

// Returns 1 when the mouse took the recoil image, 0 otherwise.
int CTarnisMouseDevice::WriteRecoilData() {
    devicelink::DeviceChannel& channel = CommandChannel();
    if (!channel.IsOpen() || !ReadDeviceInfo()) return 0;
    storage::RecoilData recoil;
    recoil.SetUserFolder(DeviceFolder());
    recoil.SetDefaultFolder(DefaultsFolder());
    // Creates the user's recoil files from the defaults where needed before reading them.
    recoil.EnsureFiles();
    std::vector<keyboard::MacroEvents> tables;
    for (int gun = 0; gun < storage::RecoilData::kGunCount; ++gun) {
        // One table per gun, empty when its events do not form an array, so later guns keep their
        // slots.
        keyboard::MacroEvents& events = tables.emplace_back();
        const Json::Value list = recoil.ReadEvents(gun);
        if (!list.isArray()) continue;
        for (const Json::Value& event : list)
            events.push_back(storage::MacroLibrary::EncodeEvent(event).bytes);
    }
    // The recoil tables share the macro image's layout.
    const std::vector<std::uint8_t> image = keyboard::BuildMacroImage(tables);
    if (!LinkUp()) return 0;
    channel.BeginSession();
    if (!LinkUp()) return 0;
    const int result = channel.WriteShootData(image);
    if (!LinkUp()) return 0;
    channel.EndSession();
    return result == devicelink::kResultSuccess ? 1 : 0;
}

// ---- notifications ----

void CTarnisMouseDevice::OnEventCode(int code) {
    // The light state is read before previewLock_ is taken, then passed to the effects of its
    // mode.
    if (code == kPressNotification) {
        const fx::LightRecord light = LightState();
        std::lock_guard guard(previewLock_);
        EffectsFor(light.lightMode).OnPressNotification(light);
    } else if (code > kPressNotification) {
        OnDeviceNotify(static_cast<std::uint16_t>(code));
    }
    // The base class sees every code after the mouse's own handling.
    CTarnisUSBDevice::OnEventCode(code);
}

// Only 0x10 and 0x11 high bytes count: the low nibble is the onboard slot, and for 0x11 the next
// nibble is the active stage, e.g. 0x1123 gives slot 3 and stage 2, while 0x1005 sets slot 5 and
// leaves the stage byte alone.
void CTarnisMouseDevice::OnDeviceNotify(std::uint16_t value) {
    if (!CommandChannel().IsOpen()) return;
    const int high = value >> 8;
    if (high != 0x10 && high != 0x11) return;
    {
        std::lock_guard guard(blockLock_);
        block_[0] = static_cast<std::uint8_t>(value & 0x0F);
        if (high == 0x11) block_[12] = static_cast<std::uint8_t>((value >> 4) & 0x0F);
    }
    // The page is the UI thread's: the refresh runs there.
    if (skin::CPaintManagerUI* manager = GetManager())
        manager->SetTimer(this, kTimerMouseNotify, 10);
}

void CTarnisMouseDevice::DoEvent(skin::TEventUI& event) {
    if (event.Type == skin::UIEvent::Timer && event.wParam == kTimerMouseNotify) {
        // The timer is killed first, so each notification causes one refresh.
        if (skin::CPaintManagerUI* manager = GetManager())
            manager->KillTimer(this, kTimerMouseNotify);
        // The stage the mouse moved to is the one its next block must carry: a page write with
        // the old stage would move the mouse back.
        const auto block = LastReadBlock();
        const int stage = block[12];
        // A stage byte of 5 or more from a read block is ignored, as is an unchanged one.
        if (stage != activeStage_ && stage < mouse::kStageCount) {
            SetActiveStage(stage);
            SaveProfile();
            ReportEvent(DeviceEventKind::DpiStageSwitched, stage);
        }
        RefreshLightPanel();
        // std::exchange stores the new slot and returns the old, so a switch is reported only when
        // the slot differs from the last one known.
        if (const int slot = block[0]; slot != std::exchange(reportedSlot_, slot))
            ReportEvent(DeviceEventKind::ProfileSwitched, slot);
        return;
    }
    CTarnisUSBDevice::DoEvent(event);
}

// ---- profile ----

void CTarnisMouseDevice::SaveProfileFiles() {
    CTarnisUSBDevice::SaveProfileFiles();
}

// Returns 0, leaving keys, stages and light untouched, when there is no profile name or its file
// does not load.
int CTarnisMouseDevice::LoadProfile() {
    SaveProfileFiles();
    if (GetProfileName().empty()) return 0;
    if (Profile().Load(CurrentProfileFile()).isNull()) return 0;
    LoadPageState();
    return 1;
}

// Keys are marked before ApplyProfile; the stored active stage is clamped to 0-4, e.g. 9 becomes
// 4.
void CTarnisMouseDevice::LoadPageState() {
    keys_ = Profile().GetKeyList();
    MarkChangedButtons();
    ApplyProfile();
    stages_ = Profile().GetDpiStages();
    activeStage_ = std::clamp(Profile().GetActiveStage(), 0, mouse::kStageCount - 1);
    words_ = Profile().GetMouseSystem();
}

// A button is marked when its assignment differs from its default; buttons beyond the key list
// stay unmarked.
void CTarnisMouseDevice::MarkChangedButtons() {
    marked_.fill(false);
    for (std::size_t b = 0; b < marked_.size() && b < keys_.size(); ++b)
        marked_[b] = keys_[b].baseEntry.code != keys_[b].defaultEntry.code;
}

bool CTarnisMouseDevice::ButtonMarked(int button) const {
    return button >= 0 && button < mouse::kLogicalButtons &&
           marked_[static_cast<std::size_t>(button)];
}

// The steps are swapped under previewLock_ because LightPass reads them on the light thread; the
// running effects are dropped only when the selected mode changed, so an unchanged mode keeps
// animating smoothly.
void CTarnisMouseDevice::ApplyProfile() {
    const storage::LightRecord before = lightInfo_;
    lightInfo_ = Profile().GetLightInfo();
    std::vector<fx::EffectStep> steps;
    for (const storage::EffectStep& s : Profile().GetEffectSteps())
        steps.push_back({ToEffects(s.light), s.time, s.cycle});
    {
        std::lock_guard guard(previewLock_);
        steps_ = std::move(steps);
        if (before.selectItem != lightInfo_.selectItem) effects_.reset();
    }
    SetLightFromRecord(lightInfo_);
    Invalidate();
}

void CTarnisMouseDevice::ResetToDefaults() {
    SaveProfileFiles();
    if (GetProfileName().empty()) return;
    // The default file is written over the current one and that is reloaded, so the profile data
    // and the file agree.
    const Json::Value defaults = Profile().Load(DefaultProfileFile());
    if (defaults.isNull()) return;
    Profile().WriteEntry(defaults, CurrentProfileFile());
    Profile().Load(CurrentProfileFile());
    LoadPageState();
    SaveProfile();
    RefreshLightPanel();
}

// Unpacks bytes from the low end, e.g. word1 0x00030402 gives mode 2, light 4, speed 3, fx 0; the
// profile is updated in memory but not saved here.
void CTarnisMouseDevice::SetLightParameters(std::uint32_t word1, std::uint32_t word2,
                                            std::uint32_t option1, std::uint32_t option2,
                                            std::uint32_t option3) {
    CTarnisUSBDevice::SetLightParameters(word1, word2, option1, option2, option3);
    const auto byte = [](std::uint32_t word, int i) {
        return static_cast<std::uint8_t>(word >> (8 * i));
    };
    lightInfo_.selectItem = byte(word1, 0);
    lightInfo_.light = byte(word1, 1);
    lightInfo_.speed = byte(word1, 2);
    lightInfo_.fx = byte(word1, 3);
    lightInfo_.multiColor = byte(word2, 0);
    lightInfo_.red = byte(word2, 1);
    lightInfo_.green = byte(word2, 2);
    lightInfo_.blue = byte(word2, 3);
    Profile().SetLightInfo(lightInfo_);
}

void CTarnisMouseDevice::SetActiveStage(int stage) {
    // Out-of-range stages are clamped, e.g. 7 becomes 4; the profile is updated but not saved.
    activeStage_ = std::clamp(stage, 0, mouse::kStageCount - 1);
    Profile().SetActiveStage(activeStage_);
}

void CTarnisMouseDevice::StoreStages() {
    Profile().SetDpiStages(stages_);
    Profile().SetActiveStage(activeStage_);
    SaveProfile();
}

void CTarnisMouseDevice::StoreWords() {
    Profile().SetMouseSystem(words_);
    SaveProfile();
}

void CTarnisMouseDevice::SelectKey(int key) {
    CTarnisUSBDevice::SelectKey(key);
    if (CDeviceKeyButtonUI* button = KeyButton(key)) button->SetFocus();
}

void CTarnisMouseDevice::StoreKeyRecord(int button, const storage::KeyRecord& record) {
    // An out-of-range button is ignored; the list is refilled after marking so its rows show the
    // new state.
    if (button < 0 || button >= static_cast<int>(keys_.size())) return;
    keys_[static_cast<std::size_t>(button)] = record;
    Profile().SetKeyList(keys_);
    SaveProfile();
    MarkChangedButtons();
    FillButtonList();
}

void CTarnisMouseDevice::ShowFunction(int functionType) {
    CTarnisUSBDevice::ShowFunction(functionType);
    if (auto* tip = Control<skin::CControlUI>("device_tishi_info")) tip->SetVisible(false);
}

// ---- the page ----

void CTarnisMouseDevice::BindPageControls() {
    // The wrapper is dropped first, so a page without a light panel ends with none.
    lightPanel_.reset();
    if (panels::CLightControlUI* panel = LightPanel())
        lightPanel_ = std::make_unique<PageLightPanel>(*panel, static_cast<int>(Facts().kind));
    ShowSubPage(0);
    page_->ShowLinks(*this);
}

void CTarnisMouseDevice::ShowSubPage(int page) {
    auto* layout = Control<skin::CTabLayoutUI>("mouse_device_seting_layout");
    if (!layout) return;
    // Any index outside the tab layout falls back to page 0.
    if (page < 0 || page >= layout->GetCount()) page = 0;
    layout->SelectItem(page, false);
    if (auto* option = Control<skin::COptionUI>(Indexed("mouse_device_seting_option_", page)))
        option->Selected(true, false);
}

void CTarnisMouseDevice::RefreshLightPanel() {
    // Clearing the cache makes Modes read the file again.
    modes_.reset();  // the lists are read again on every refresh
    const storage::LightModeLists& modes = Modes();
    FillButtonList();
    if (lightPanel_) {
        lightPanel_->FillLists(modes, {}, {});
        lightPanel_->ShowLightInfo(lightInfo_);
    }
    ShowStages();
    ShowPollingRate();
}

void CTarnisMouseDevice::ShowStages() {
    // Counts enabled stages to find the one that must stay on.
    const int enabled = static_cast<int>(std::count_if(
        stages_.begin(), stages_.end(), [](const storage::DpiStageRecord& s) { return s.active; }));
    for (int n = 0; n < mouse::kStageCount; ++n) {
        // Stages missing from the profile show as a default record.
        const storage::DpiStageRecord stage = n < static_cast<int>(stages_.size())
                                                  ? stages_[static_cast<std::size_t>(n)]
                                                  : storage::DpiStageRecord{};
        const bool active = n == activeStage_;
        if (auto* check = Control<skin::CCheckBoxUI>(Indexed("DPI_enable_check_", n))) {
            check->SetCheck(stage.active != 0, false);
            // The active stage and the last enabled one cannot be switched off.
            check->SetEnabled(!active && !(enabled == 1 && stage.active));
        }
        if (auto* select = Control<skin::COptionUI>(Indexed("DPI_select_check_", n)))
            select->Selected(active, false);
        if (auto* slider = Control<skin::CSliderUI>(Indexed("DPI_slider_", n))) {
            // The slider holds the stored position; the edit shows it converted through DpiOf.
            slider->SetValue(stage.dpiX);
            slider->SetAttribute("thumbimage", active ? kActiveThumb : kThumb);
        }
        if (auto* edit = Control<skin::CEditUI>(Indexed("DPI_edit_", n)))
            edit->SetText(std::to_string(DpiOf(stage.dpiX)));
        if (auto* colour = Control<skin::CControlUI>(Indexed("DPI_color_option_", n)))
            colour->SetBkColor(0xFF000000u | static_cast<std::uint32_t>(stage.red) << 16 |
                               static_cast<std::uint32_t>(stage.green) << 8 | stage.blue);
    }
}

void CTarnisMouseDevice::ShowPollingRate() {
    // System words pack two values each: word 0 pointer speed (high) and double-click (low), word
    // 1 scrolls-page (high) and precision (low), word 2 polling rate (high) and scroll speed
    // (low); a rate outside 0-4 shows as 0.
    int rate = static_cast<int>(words_[2] >> 16);
    if (rate < 0 || rate >= mouse::kPollingRates) rate = 0;
    if (auto* option = Control<skin::COptionUI>(Indexed("polling_rate_option_", rate)))
        option->Selected(true, false);
    if (auto* slider = Control<skin::CSliderUI>("pointer_speed_slider"))
        slider->SetValue(static_cast<int>(words_[0] >> 16));
    if (auto* slider = Control<skin::CSliderUI>("double_click_slider"))
        slider->SetValue(static_cast<int>(words_[0] & 0xFFFF));
    if (auto* check = Control<skin::CCheckBoxUI>("pointer_precision_check"))
        check->SetCheck((words_[1] & 0xFFFF) != 0, false);
    if (auto* check = Control<skin::CCheckBoxUI>("scrolls_page_check"))
        check->SetCheck((words_[1] >> 16) != 0, false);
    if (auto* slider = Control<skin::CSliderUI>("scroll_speed_slider"))
        slider->SetValue(static_cast<int>(words_[2] & 0xFFFF));
}

void CTarnisMouseDevice::FillButtonList() {
    auto* list = Control<skin::CListUI>("device_setkeyinfo_list");
    if (!list) return;
    std::vector<std::string> macroNames;
    storage::MacroLibrary library;
    library.SetFolder(DeviceFolder());
    if (library.LoadMacroList()) macroNames = library.GetMacroNames();
    // Rows are created once, up to eleven, and reused on every later fill.
    while (list->GetCount() < mouse::kLogicalButtons) {
        auto row = std::make_unique<skin::CListContainerElementUI>();
        row->SetFixedHeight(kRowHeight);
        auto label = std::make_unique<skin::CLabelUI>();
        label->SetFixedWidth(kLabelWidth);
        label->SetTextColor(0xFFFFFFFF);
        auto assignment = std::make_unique<skin::CLabelUI>();
        assignment->SetFixedWidth(kAssignmentWidth);
        assignment->SetTextColor(kAssignmentColour);
        assignment->SetAttribute("endellipsis", "true");
        row->Add(std::move(label));
        row->Add(std::move(assignment));
        list->Add(std::move(row));
    }
    // With no button changed the list is hidden and the empty notice shown instead.
    const bool any = std::any_of(marked_.begin(), marked_.end(), [](bool m) { return m; });
    list->SetVisible(any);
    if (auto* none = Control<skin::CControlUI>("ms_buttons_none")) none->SetVisible(!any);
    for (int b = 0; b < mouse::kLogicalButtons; ++b) {
        auto* row = dynamic_cast<skin::CContainerUI*>(list->GetItemAt(b));
        if (!row || row->GetCount() < 2) continue;
        // Only changed buttons are listed; a marked index always has a key record, as
        // MarkChangedButtons marks only indices inside keys_.
        row->SetVisible(ButtonMarked(b));
        if (!ButtonMarked(b)) continue;
        row->GetItemAt(0)->SetTextKey(
            std::string(mouse::Buttons()[static_cast<std::size_t>(b)].label));
        const storage::KeyAssignmentCode code = keys_[static_cast<std::size_t>(b)].baseEntry.code;
        // Macro names are the user's own; everything else is a language text.
        if (const auto name = mouse::AssignmentName(code, macroNames))
            mouse::IsMacroCode(code) ? row->GetItemAt(1)->SetText(*name)
                                     : row->GetItemAt(1)->SetTextKey(*name);
    }
}

// ---- the preview ----

fx::MouseEffects& CTarnisMouseDevice::EffectsFor(int mode) {
    // Callers hold previewLock_; a mode change builds fresh effects, so their state starts over.
    if (!effects_ || effectsMode_ != mode) {
        effects_.emplace(LightCount(), ticks_, random_);
        effectsMode_ = mode;
    }
    return *effects_;
}

std::chrono::milliseconds CTarnisMouseDevice::LightPass() {
    // After a long pause (off screen, a suspended machine) the animation goes on from now
    // instead of catching up on every frame it missed.
    constexpr std::int32_t kMaxCatchUpMs = 1000;
    devicelink::DeviceChannel& channel = CommandChannel();
    // 100 ms while the channel is closed or the mouse shows its own synced light.
    if (!channel.IsOpen() || channel.lightSynced()) return 100ms;
    // Nobody looks: sleep until the page comes back or the light changes.
    if (!FramesWanted()) return std::chrono::hours(1);
    const fx::LightRecord light = LightState();
    const std::uint32_t now = ticks_.NowMs();
    // Signed distance on the wrapping tick counter: positive when `at` lies ahead of now.
    const auto ahead = [now](std::uint32_t at) { return static_cast<std::int32_t>(at - now); };
    std::array<fx::LedColour, fx::kMaxPreviewLeds> leds{};
    std::size_t count = 0;
    {
        std::lock_guard guard(previewLock_);
        const bool fresh = !effects_ || effectsMode_ != light.lightMode;
        fx::MouseEffects& effects = EffectsFor(light.lightMode);
        // New effects, or a clock over one second behind, restart the frame clock from now.
        if (fresh || -ahead(nextFrameMs_) > kMaxCatchUpMs) {
            nextFrameMs_ = now;
            nextFrameUs_ = 0;
        }
        // The page shows a frame per refresh period: the frames due since the last pass are
        // computed together, so the effects keep their pace while the thread wakes no more
        // often than the page paints.
        while (ahead(nextFrameMs_) <= 0) {
            int ticks = 1;
            if (effects.RunFrame(light)) {
                // The mode's frame period in ticks, at least 1, and 1 when the mode has none.
                ticks = std::max(fx::MouseFramePeriod(light.lightMode, light.speed).value_or(1), 1);
            } else if (!steps_.empty()) {
                // The custom steps keep their own timing and run on every tick.
                effects.RunEffectSteps(steps_, light);
            } else {
                // A custom mode without steps shows the mouse dark.
                std::lock_guard ledGuard(LedLock());
                // LedLock is taken here while previewLock_ is held.
                std::fill(LedColours().begin(), LedColours().end(), fx::LedColour{});
                return 100ms;
            }
            // Ticks of 1/64 s in whole milliseconds, the remainder carried to the next frame.
            const auto us = static_cast<std::uint32_t>(ticks * kTick.count()) + nextFrameUs_;
            nextFrameMs_ += us / 1000;
            nextFrameUs_ = us % 1000;
        }
        // Colours are copied out under previewLock_ and written under LedLock afterwards, so this
        // path never holds both locks.
        const auto shown = effects.LedColours();
        count = shown.size();
        std::copy(shown.begin(), shown.end(), leds.begin());
    }
    {
        std::lock_guard guard(LedLock());
        std::vector<fx::LedColour>& out = LedColours();
        // Writes no more colours than the page's LED list holds.
        std::copy_n(leds.begin(), std::min(count, out.size()), out.begin());
    }
    // Sleeps until the next frame is due, but never less than one refresh period.
    return std::max(std::chrono::milliseconds(ahead(nextFrameMs_)),
                    std::chrono::milliseconds(kRefreshPeriodMs));
}

void CTarnisMouseDevice::RenderLights() {
    // Nothing is drawn while the page or window is hidden.
    if (!IsVisible() || WindowHidden()) return;
    // Each light repaints itself when its colour changed; the picture around them stays.
    CTarnisUSBDevice::RenderLights();
}

}  // namespace korvan::devices
