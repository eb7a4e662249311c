#include "devices/DeviceBase.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "panels/DeviceProfile.h"
#include "panels/LightControl.h"
#include "panels/MacroControl.h"
#include "panels/PanelNames.h"
#include "panels/ShootControl.h"
#include "platform/DebugLog.h"
#include "skin/PaintManager.h"
#include "storage/ProfileList.h"

namespace korvan::devices {
namespace {

using namespace std::chrono_literals;

// Keyboard and mouse listeners end with one line, the others with another (no blank).
std::string ListenerEndLine(catalog::Product product) {
    return product == catalog::Product::Keyboard || product == catalog::Product::Mouse
               ? "MS 设备同步线程设定退出"
               : "MS设备同步线程设定退出";
}

std::string LightEndLine(catalog::Product product) {
    return product == catalog::Product::Keyboard ? "KB灯光线程设定退出" : "MS灯光线程设定退出";
}

// The number after `prefix` in a control name ("key_12" → 12), or -1.
int NumberAfter(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return -1;
    int number = -1;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    const auto [end, error] = std::from_chars(first, last, number);
    return error == std::errc() && end == last ? number : -1;
}

constexpr std::uint32_t Pack(effects::LedColour c) {
    return c.red | static_cast<std::uint32_t>(c.green) << 8 |
           static_cast<std::uint32_t>(c.blue) << 16 | static_cast<std::uint32_t>(c.alpha) << 24;
}

constexpr effects::LedColour Unpack(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

constexpr std::uint8_t ByteOf(std::uint32_t word, int index) {
    return static_cast<std::uint8_t>(word >> (8 * index));
}

// Position in "device_function_switch" and, where that is 0, in "device_key_function_switch".
struct FunctionPanel {
    int outer;
    int inner;
};

FunctionPanel PanelOf(int functionType, bool keyboardOrMouse) {
    switch (functionType) {
        case 2:
        case 6:
            return {0, 1};
        case 3:
        case 8:
            return {1, -1};
        case 4:
            return keyboardOrMouse ? FunctionPanel{3, -1} : FunctionPanel{0, 2};
        case 7:
            return {0, 2};
        case 5:
            return {2, -1};
        default:
            return {0, 0};
    }
}

}  // namespace

CTarnisUSBDevice::CTarnisUSBDevice(catalog::Product product, DeviceContext context,
                                   std::unique_ptr<storage::CBasicProfiledata> profile)
    : facts_(catalog::Facts(product)),
      context_(std::move(context)),
      commandChannel_(context_.backend),
      listenerChannel_(context_.backend),
      cableListener_(listenerChannel_.wired(), listenerChannel_.exchangeLock(),
                     ListenerEndLine(product), [this](int code) { OnEventCode(code); }),
      receiverListener_(listenerChannel_.receiver(), listenerChannel_.spareLock(),
                        ListenerEndLine(product), [this](int code) { OnEventCode(code); }),
      lightLoop_(LightEndLine(product)),
      ledColours_(static_cast<std::size_t>(facts_.lightButtons)),
      ticks_(context_.ticks ? *context_.ticks : steadyTicks_),
      random_(static_cast<std::uint64_t>(ticks_.NowMs())),
      preview_(MakeLightPreview(product, ledColours_.size(), ticks_, random_)) {
    profile_ = profile ? std::move(profile) : std::make_unique<storage::CBasicProfiledata>();
}

CTarnisUSBDevice::~CTarnisUSBDevice() {
    Shutdown();
    if (skin::CPaintManagerUI* manager = GetManager()) manager->RemoveNotifier(this);
}

void CTarnisUSBDevice::Shutdown() {
    // Threads first: they use the channels and the light state.
    StopLightThread();
    cableListener_.Close();
    receiverListener_.Close();
    commandChannel_.wired().Close();
    commandChannel_.receiver().Close();
}

bool CTarnisUSBDevice::IsClass(std::string_view className) const {
    return className == GetClass() || className == kClassName ||
           CHorizontalLayoutUI::IsClass(className);
}

void CTarnisUSBDevice::SetManager(skin::CPaintManagerUI* manager, skin::CControlUI* parent,
                                  bool init) {
    if (GetManager() && GetManager() != manager) GetManager()->RemoveNotifier(this);
    CHorizontalLayoutUI::SetManager(manager, parent, init);
    if (manager) manager->AddNotifier(this);
}

void CTarnisUSBDevice::Setup(int deviceIndex, const devicelink::InterfaceSlot& identity) {
    deviceIndex_ = deviceIndex;
    identity_ = identity;
    BindKeyButtons();
    // The macro page works on this device's macro library (a device without folders has none).
    if (skin::CPaintManagerUI* manager = GetManager(); manager && context_.folders)
        if (auto* macros = dynamic_cast<panels::CMacroControlUI*>(
                manager->FindSubControlByClass(this, panels::CMacroControlUI::kClassName))) {
            macros->SetFolder(DeviceFolder());
            macros->LoadMacroList();
        }
}

void CTarnisUSBDevice::BindKeyButtons() {
    keyButtons_.assign(static_cast<std::size_t>(facts_.keyButtons), nullptr);
    lightButtons_.assign(static_cast<std::size_t>(facts_.lightButtons), nullptr);
    skin::CPaintManagerUI* manager = GetManager();
    skin::CControlUI* panel =
        manager ? manager->FindSubControlByName(this, "SelectPanel") : nullptr;
    if (panel) {
        for (skin::CControlUI* control :
             manager->FindSubControlsByClass(panel, CDeviceKeyButtonUI::kClassName)) {
            auto* button = static_cast<CDeviceKeyButtonUI*>(control);
            const std::string& name = button->GetName();
            if (const int key = NumberAfter(name, "key_");
                key >= 0 && key < static_cast<int>(keyButtons_.size()))
                keyButtons_[static_cast<std::size_t>(key)] = button;
            if (const int light = NumberAfter(name, "light_");
                light >= 0 && light < static_cast<int>(lightButtons_.size())) {
                lightButtons_[static_cast<std::size_t>(light)] = button;
                button->SetLed({255, 255, 255, 255});
            }
        }
    }
    BindPanels();
    BindPageControls();
}

void CTarnisUSBDevice::BindPanels() {
    skin::CPaintManagerUI* manager = GetManager();
    if (!manager || !context_.folders) return;
    if (auto* profiles = dynamic_cast<panels::CDeviceProfileUI*>(
            manager->FindSubControlByName(this, panels::kProfilePanel))) {
        profilePanel_ = profiles;
        profiles->SetDeviceKind(facts_.product);
        profiles->SetFolders(DeviceFolder(), DefaultProfileFile());
        profiles->InitProfiles();
        profiles->SelectTab(1);
        if (!profiles->GetSelectedId().empty()) SetProfileName(profiles->GetSelectedId());
    }
    if (auto* shoot = dynamic_cast<panels::CShootControlUI*>(
            manager->FindSubControlByName(this, panels::kShootPanel))) {
        shoot->SetUserFolder(DeviceFolder());
        shoot->SetDefaultFolder(DefaultsFolder());
        shoot->InitShootPage();
        shoot->SelectGun(0);
        shoot->SelectBullet(0);
    }
}

CDeviceKeyButtonUI* CTarnisUSBDevice::KeyButton(int index) const {
    return index >= 0 && index < static_cast<int>(keyButtons_.size())
               ? keyButtons_[static_cast<std::size_t>(index)]
               : nullptr;
}

CDeviceKeyButtonUI* CTarnisUSBDevice::LightButton(int index) const {
    return index >= 0 && index < static_cast<int>(lightButtons_.size())
               ? lightButtons_[static_cast<std::size_t>(index)]
               : nullptr;
}

void CTarnisUSBDevice::Notify(skin::TNotifyUI& msg) {
    skin::CPaintManagerUI* manager = GetManager();
    if (!manager || !msg.pSender) return;
    // Every page has controls of the same names: only this page's own one counts.
    if (manager->FindSubControlByName(this, msg.pSender->GetName()) != msg.pSender) return;
    platform::DebugOutput("测试成功   、n");
    NotifyPump(msg);
}

void CTarnisUSBDevice::DoEvent(skin::TEventUI& event) {
    if (event.Type == skin::UIEvent::Timer && event.wParam == kTimerDeviceChanged) {
        if (skin::CPaintManagerUI* manager = GetManager())
            manager->KillTimer(this, kTimerDeviceChanged);
        OnDeviceChanged();
        ReportEvent(DeviceEventKind::SettingsChanged);
        return;
    }
    CHorizontalLayoutUI::DoEvent(event);
}

void CTarnisUSBDevice::SetVisible(bool visible) {
    CHorizontalLayoutUI::SetVisible(visible);
    FollowVisibility();
}

void CTarnisUSBDevice::SetInternVisible(bool visible) {
    CHorizontalLayoutUI::SetInternVisible(visible);
    FollowVisibility();
}

void CTarnisUSBDevice::FollowVisibility() {
    if (pageShown_.exchange(IsVisible()) != IsVisible()) lightLoop_.Wake();
}

void CTarnisUSBDevice::OnEventCode(int code) {
    const bool keyboardOrMouse = facts_.receiverKind.has_value();
    if (code == kEventSettingsChanged ||
        (keyboardOrMouse && code == kEventKeyboardSettingsChanged)) {
        platform::DebugOutput("接收到自动添加设备的同步信息要求");
        if (skin::CPaintManagerUI* manager = GetManager())
            manager->SetTimer(this, kTimerDeviceChanged, keyboardOrMouse ? 50 : 500);
    }
}

void CTarnisUSBDevice::AttachListener(Route route, const std::string& path) {
    EventListener& listener = ListenerOf(route);
    if (!listener.IsOpen()) listener.Open(path);
}

void CTarnisUSBDevice::DetachListener(Route route) {
    ListenerOf(route).Close();
}

EventListener& CTarnisUSBDevice::ListenerOf(Route route) {
    return route == Route::Receiver ? receiverListener_ : cableListener_;
}

bool CTarnisUSBDevice::IsLinked() {
    if (!facts_.receiverKind) return true;
    return commandChannel_.IsOpen() && commandChannel_.viaReceiver() && commandChannel_.QueryLink();
}

void CTarnisUSBDevice::RenderLights() {
    if (!softwareLightControl_) return;
    std::lock_guard guard(ledLock_);
    for (std::size_t i = 0; i < lightButtons_.size() && i < ledColours_.size(); ++i) {
        CDeviceKeyButtonUI* button = lightButtons_[i];
        if (button && button->IsVisible()) button->SetLed(ledColours_[i]);
    }
}

panels::CLightControlUI* CTarnisUSBDevice::LightPanel() const {
    skin::CPaintManagerUI* manager = GetManager();
    if (!manager) return nullptr;
    return dynamic_cast<panels::CLightControlUI*>(manager->FindSubControlByClass(
        const_cast<CTarnisUSBDevice*>(this), panels::CLightControlUI::kClassName));
}

void CTarnisUSBDevice::ShowFunction(int functionType) {
    functionType_ = functionType;
    skin::CPaintManagerUI* manager = GetManager();
    if (!manager) return;
    auto* outer = dynamic_cast<skin::CTabLayoutUI*>(
        manager->FindSubControlByName(this, "device_function_switch"));
    auto* inner = dynamic_cast<skin::CTabLayoutUI*>(
        manager->FindSubControlByName(this, "device_key_function_switch"));
    if (!outer || !inner) return;
    const FunctionPanel panel = PanelOf(functionType, facts_.receiverKind.has_value());
    outer->SelectItem(panel.outer);
    if (panel.inner >= 0) inner->SelectItem(panel.inner);
}

void CTarnisUSBDevice::LoadFromDevice() {
    if (!lightStateSet_ && context_.folders) {
        storage::CBasicProfiledata defaults;
        defaults.Load(DefaultProfileFile());
        SetLightFromRecord(defaults.GetLightInfo());
    }
    StartLightThread();
}

void CTarnisUSBDevice::SetLightFromRecord(const storage::LightRecord& r) {
    // The light state only, the handed-through options kept: the kinds' versions also store
    // into the profile.
    std::array<std::uint32_t, 3> options;
    {
        std::lock_guard guard(lightStateLock_);
        options = lightOptions_;
    }
    CTarnisUSBDevice::SetLightParameters(
        r.selectItem | r.light << 8 | r.speed << 16 | static_cast<std::uint32_t>(r.fx) << 24,
        r.multiColor | r.red << 8 | r.green << 16 | static_cast<std::uint32_t>(r.blue) << 24,
        options[0], options[1], options[2]);
}

void CTarnisUSBDevice::SetProfileName(std::string name) {
    profileName_ = std::move(name);
}

std::string CTarnisUSBDevice::GetProfileName() const {
    return profileName_;
}

std::filesystem::path CTarnisUSBDevice::CurrentProfileFile() const {
    return DeviceFolder() / (profileName_ + ".Json");
}

void CTarnisUSBDevice::SaveProfileFiles() {
    if (!context_.folders) return;
    if (profileName_.empty()) {
        // No profile panel has named one yet: the list's selected profile (created on a first
        // start from the defaults).
        storage::ProfileList list;
        list.SetDeviceKind(facts_.product);
        list.SetFolders(DeviceFolder(), DefaultProfileFile());
        if (list.InitProfiles()) profileName_ = list.GetSelectedId();
        if (profileName_.empty()) return;
    }
    profile_->SetDefaultPath(DefaultProfileFile());
    profile_->SetProfilePath(CurrentProfileFile());
    profile_->SetLibraryPath(LightLibraryFile());
}

int CTarnisUSBDevice::LoadProfile() {
    SaveProfileFiles();
    if (profileName_.empty()) return 0;
    if (profile_->Load(CurrentProfileFile()).isNull()) return 0;
    ApplyProfile();
    return 1;
}

void CTarnisUSBDevice::ApplyProfile() {
    SetLightFromRecord(profile_->GetLightInfo());
}

void CTarnisUSBDevice::SaveProfile() {
    if (!profile_->GetProfilePath().empty()) profile_->Save();
}

void CTarnisUSBDevice::ResetToDefaults() {
    SaveProfileFiles();
    if (profileName_.empty()) return;
    const Json::Value defaults = profile_->Load(DefaultProfileFile());
    if (defaults.isNull()) return;
    // Loading the defaults pointed nothing else at them: the current file takes them.
    profile_->WriteEntry(defaults, CurrentProfileFile());
    profile_->Load(CurrentProfileFile());
    ApplyProfile();
    RefreshLightPanel();
}

void CTarnisUSBDevice::SetLightParameters(std::uint32_t word1, std::uint32_t word2,
                                          std::uint32_t option1, std::uint32_t option2,
                                          std::uint32_t option3) {
    std::lock_guard guard(lightStateLock_);
    light_.lightMode = ByteOf(word1, 0);
    light_.brightness = ByteOf(word1, 1);
    light_.speed = ByteOf(word1, 2);
    light_.direction = ByteOf(word1, 3);
    light_.colourful = ByteOf(word2, 0);
    light_.red = ByteOf(word2, 1);
    light_.green = ByteOf(word2, 2);
    light_.blue = ByteOf(word2, 3);
    lightOptions_ = {option1, option2, option3};
    lightStateSet_ = true;
    lightLoop_.Wake();
}

std::array<std::uint32_t, 5> CTarnisUSBDevice::GetLightParameters() const {
    std::lock_guard guard(lightStateLock_);
    const auto word = [](std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
        return a | static_cast<std::uint32_t>(b) << 8 | static_cast<std::uint32_t>(c) << 16 |
               static_cast<std::uint32_t>(d) << 24;
    };
    return {word(light_.lightMode, light_.brightness, light_.speed, light_.direction),
            word(light_.colourful, light_.red, light_.green, light_.blue), lightOptions_[0],
            lightOptions_[1], lightOptions_[2]};
}

effects::LightRecord CTarnisUSBDevice::LightState() const {
    std::lock_guard guard(lightStateLock_);
    return light_;
}

void CTarnisUSBDevice::SetSoftwareLightControl(bool on) {
    softwareLightControl_ = on;
    if (on && facts_.product == catalog::Product::Keyboard) commandChannel_.TakeLightControl();
}

void CTarnisUSBDevice::SetLightSynced(bool synced) {
    const bool was = commandChannel_.lightSynced();
    commandChannel_.SetLightSynced(synced);
    // Only an end of synchronisation has frames for the own loop to catch up.
    if (was && !synced) lightLoop_.Wake();
}

void CTarnisUSBDevice::SetLedColour(int index, std::uint32_t value) {
    std::lock_guard guard(ledLock_);
    if (index < 0 || index >= static_cast<int>(ledColours_.size())) return;
    ledColours_[static_cast<std::size_t>(index)] = Unpack(value);
}

std::uint32_t CTarnisUSBDevice::GetLedColour(int index) const {
    std::lock_guard guard(ledLock_);
    if (index < 0 || index >= static_cast<int>(ledColours_.size())) return 0;
    return Pack(ledColours_[static_cast<std::size_t>(index)]);
}

std::filesystem::path CTarnisUSBDevice::DeviceFolder() const {
    platform::EnsureFolder(context_.folders->UserData());
    return platform::EnsureFolder(context_.folders->UserData() / std::string(facts_.name));
}

std::filesystem::path CTarnisUSBDevice::DefaultsFolder() const {
    return context_.folders->ProgramData() / std::string(catalog::kDefaultDataFolder);
}

std::filesystem::path CTarnisUSBDevice::DefaultProfileFile() const {
    return DefaultsFolder() / (std::string(facts_.name) + ".Json");
}

std::filesystem::path CTarnisUSBDevice::LightLibraryFile() const {
    return DeviceFolder() / (std::string(catalog::kLightLibraryName) + ".config");
}

std::chrono::milliseconds CTarnisUSBDevice::LightPass() {
    // Nothing due: sleep until a new light state, an open channel or a stop wakes the loop.
    constexpr std::chrono::milliseconds kIdle = std::chrono::hours(1);
    // The page shows a frame per refresh period: frames due in between are computed together,
    // so the effects keep their pace while the thread wakes no more often than the page paints.
    constexpr std::chrono::milliseconds kShownPeriod{kRefreshPeriodMs};
    // After a long pause (off screen, a suspended machine) the animation goes on from now
    // instead of catching up on every frame it missed.
    constexpr std::chrono::milliseconds kMaxCatchUp{1000};
    if (!commandChannel_.IsOpen() || commandChannel_.lightSynced() || !preview_) return kIdle;
    if (!FramesWanted()) return kIdle;
    const effects::LightRecord light = PreviewLight();
    const std::uint32_t now = ticks_.NowMs();
    // Signed distance on the wrapping tick counter: positive when `at` lies ahead of now.
    const auto ahead = [&now](std::uint32_t at) { return static_cast<std::int32_t>(at - now); };
    if (!previewLight_ || std::memcmp(&*previewLight_, &light, sizeof light) != 0) {
        preview_->Restart(light);
        previewLight_ = light;
        nextFrameMs_ = now;
    }
    if (-ahead(nextFrameMs_) > kMaxCatchUp.count()) nextFrameMs_ = now;
    while (ahead(nextFrameMs_) <= 0) {
        const auto pause = preview_->Frame(light);
        if (!pause) return kIdle;
        nextFrameMs_ += static_cast<std::uint32_t>(std::max<std::int64_t>(pause->count(), 1));
    }
    const auto leds = preview_->Leds();
    {
        std::lock_guard guard(ledLock_);
        std::copy_n(leds.begin(), std::min(leds.size(), ledColours_.size()), ledColours_.begin());
    }
    return std::max(std::chrono::milliseconds(ahead(nextFrameMs_)), kShownPeriod);
}

void CTarnisUSBDevice::SetPageOnScreen(bool onScreen) {
    if (pageOnScreen_.exchange(onScreen) == onScreen) return;
    lightLoop_.Wake();
}

void CTarnisUSBDevice::StartLightThread() {
    lightLoop_.Start([this] { return LightPass(); });
}

void CTarnisUSBDevice::StopLightThread() {
    lightLoop_.Stop();
}

}  // namespace korvan::devices
