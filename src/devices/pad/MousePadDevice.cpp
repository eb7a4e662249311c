#include "devices/pad/MousePadDevice.h"

#include "panels/LightControl.h"
#include "storage/MacroLibrary.h"

namespace korvan::devices {

namespace {
constexpr std::uint8_t kPowerStatusSize = 6;
constexpr std::size_t kPowerRouteByte = 3;
}  // namespace

CTarnisMousePadDevice::CTarnisMousePadDevice(DeviceContext context)
    : CTarnisMousePadDevice(catalog::Product::MousePad, std::move(context), nullptr) {}

CTarnisMousePadDevice::CTarnisMousePadDevice(catalog::Product product, DeviceContext context,
                                             std::unique_ptr<storage::CBasicProfiledata> profile)
    : CTarnisUSBDevice(product, std::move(context), std::move(profile)) {}

void CTarnisMousePadDevice::BindPageControls() {
    if (lightPanel_ && lightPanel_ != pagePanel_.get()) return;  // one set from outside stays
    pagePanel_.reset();
    lightPanel_ = nullptr;
    if (panels::CLightControlUI* panel = LightPanel()) {
        pagePanel_ = std::make_unique<PageLightPanel>(*panel, static_cast<int>(Facts().kind));
        lightPanel_ = pagePanel_.get();
    }
}

const storage::LightModeLists& CTarnisMousePadDevice::Modes() {
    if (!modes_ && Context().folders)
        modes_ =
            storage::LoadLightModes(DefaultsFolder() / storage::kDefaultLightFileName, Product());
    if (!modes_) modes_.emplace();
    return *modes_;
}

pad::PadConfigBlock CTarnisMousePadDevice::KeptBlock() const {
    std::lock_guard guard(blockLock_);
    return kept_;
}

pad::PadConfigBlock CTarnisMousePadDevice::PreviousBlock() const {
    std::lock_guard guard(blockLock_);
    return previous_;
}

void CTarnisMousePadDevice::ReadDeviceInfo() {
    devicelink::DeviceChannel& channel = CommandChannel();
    if (!channel.IsOpen()) return;
    channel.BeginSession();
    channel.ReadDeviceInfo(deviceInfo_);
    channel.EndSession();
}

void CTarnisMousePadDevice::LoadFromDevice() {
    ReadDeviceInfo();
    LoadProfile();
    RefreshLightPanel();
    StartLightThread();
}

void CTarnisMousePadDevice::OnDeviceChanged() {
    ReadSettings();
}

int CTarnisMousePadDevice::ReadSettings() {
    devicelink::DeviceChannel& channel = CommandChannel();
    channel.SetLightSynced(false);
    {
        std::lock_guard guard(blockLock_);
        previous_ = kept_;
    }
    if (!channel.IsOpen()) return 1;
    std::uint8_t profile = 0;
    if (channel.ReadConfigBlock(std::span(&profile, 1), 0) != devicelink::kResultSuccess) return 1;
    std::array<std::uint8_t, pad::kPadReadSize> read{};
    if (channel.ReadConfigBlock(read, pad::PadBlockOffset(profile)) != devicelink::kResultSuccess)
        return 1;  // a half-done read must not show as the pad's state
    const pad::PadConfigBlock block = pad::DecodeReadBlock(read, profile, Modes().modes);
    {
        std::lock_guard guard(blockLock_);
        kept_ = block;
    }
    WakeLightLoop();
    return 1;
}

int CTarnisMousePadDevice::WriteSettings(int block, int, int, int, int) {
    const pad::PadConfigBlock out = pad::EncodeWriteBlock(KeptBlock(), Modes().modes);
    devicelink::DeviceChannel& channel = CommandChannel();
    if (channel.IsOpen()) channel.BeginSession();
    channel.WriteConfigBlock(out, pad::PadBlockOffset(block));
    if (channel.IsOpen()) channel.EndSession();
    return 1;
}

void CTarnisMousePadDevice::ApplyProfile() {
    const storage::LightRecord light = ProfileData().GetLightInfo();
    SetLightFromRecord(light);
    {
        std::lock_guard guard(blockLock_);
        pad::ApplyLightToBlock(kept_, light);
    }
    WakeLightLoop();
}

void CTarnisMousePadDevice::RefreshLightPanel() {
    modes_.reset();  // the lists are read again on every refresh
    const storage::LightModeLists& modes = Modes();
    if (!lightPanel_) return;
    std::vector<std::string> macroNames;
    storage::MacroLibrary library;
    library.SetFolder(DeviceFolder());
    if (library.LoadMacroList()) macroNames = library.GetMacroNames();
    lightPanel_->FillLists(modes, storage::LoadCustomEffectNames(LightLibraryFile(), 0),
                           macroNames);
    lightPanel_->ShowLightInfo(ProfileData().GetLightInfo());
}

void CTarnisMousePadDevice::SetLightParameters(std::uint32_t word1, std::uint32_t word2,
                                               std::uint32_t option1, std::uint32_t option2,
                                               std::uint32_t option3) {
    CTarnisUSBDevice::SetLightParameters(word1, word2, option1, option2, option3);
    const auto byte = [](std::uint32_t word, int n) {
        return static_cast<std::uint8_t>(word >> (8 * n));
    };
    storage::LightRecord light = ProfileData().GetLightInfo();
    light.selectItem = byte(word1, 0);
    light.light = byte(word1, 1);
    light.speed = byte(word1, 2);
    light.fx = byte(word1, 3);
    light.multiColor = byte(word2, 0);
    light.red = byte(word2, 1);
    light.green = byte(word2, 2);
    light.blue = byte(word2, 3);
    ProfileData().SetLightInfo(light);
    std::lock_guard guard(blockLock_);
    pad::ApplyLightToBlock(kept_, light);
}

void CTarnisMousePadDevice::RefreshPower() {
    devicelink::DeviceChannel& channel = CommandChannel();
    if (!channel.IsOpen()) return;
    std::array<std::uint8_t, kPowerStatusSize> status{};
    if (channel.ReadPowerStatus(status, kPowerStatusSize, 0) != devicelink::kResultSuccess) return;
    status[kPowerRouteByte] = channel.viaReceiver() ? 1 : 0;
    ShowPower(status);
}

effects::LightRecord CTarnisMousePadDevice::PreviewLight() const {
    effects::LightRecord light = LightState();
    std::lock_guard guard(blockLock_);
    light.lightMode = kept_[1];
    light.speed = kept_[3];
    return light;
}

}  // namespace korvan::devices
