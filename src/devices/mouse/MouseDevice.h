#pragma once
// CTarnisMouseDevice: the mouse's device object and page. It reads the mouse's button map and
// settings block, writes the settings block (light, polling rate, DPI stages, screen size), the
// key map with its macros renumbered, the macro image and the recoil tables, follows what the
// mouse reports of its own profile and DPI stage, and previews the mouse's lighting.
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "devices/DeviceBase.h"
#include "devices/PageLightPanel.h"
#include "devices/effects/SmallDeviceEffects.h"
#include "devices/mouse/MouseBlocks.h"
#include "skin/PaintManager.h"
#include "storage/MouseProfiledata.h"

namespace korvan::devices {

namespace mouse {
class MousePageHandlers;
struct MousePageServices;
}  // namespace mouse

// Timer on the mouse page: the mouse reported its profile or DPI stage.
inline constexpr unsigned kTimerMouseNotify = 1011;

class CTarnisMouseDevice : public CTarnisUSBDevice {
  public:
    static constexpr std::string_view kClassName = "TarnisMouseDevice";
    static constexpr int kCustomMode = 9;

    explicit CTarnisMouseDevice(DeviceContext context);
    ~CTarnisMouseDevice() override;
    std::string_view GetClass() const override { return kClassName; }

    // The primary screen's size, taken once by the main window; it travels in every block.
    void SetScreenSize(int width, int height);

    // The main window's handlers of this page's controls; the services come from the window.
    void SetPageServices(mouse::MousePageServices services);
    // True when the notification was one of this page's and was handled.
    bool HandlePageNotify(skin::TNotifyUI& msg);
    bool HasPageServices() const { return pageServicesSet_; }

    // Device reads.
    void LoadFromDevice() override;
    void OnDeviceChanged() override;
    // 1 read, 0 not read (nothing changed).
    int ReadInitial();
    int ReadSettings();
    void RefreshPower() override;
    bool IsLinked() override;

    // Device writes; each returns 1 written, 0 failed.
    int WriteSettings(int block, int byte0, int byte59 = 1, int width = 0, int height = 0) override;
    // The settings write the page handlers make: block 0, byte 0 = 0, byte 59 = 1, the screen.
    int WritePageSettings();
    int WriteKeyMaps(const std::vector<storage::KeyRecord>& keys);
    int WriteCurrentKeyMaps(int profileSlot) override;
    std::vector<int> LoadMacroLibrary() override;
    // 1 written, 0 failed, -1 link lost, N > 1 the image is N - 1 events too large.
    int WriteMacros(const std::vector<int>& macros) override;
    void PruneMacroAssignments() override;
    // The four recoil tables from the device folder to the mouse (the recoil page calls it).
    int WriteRecoilData();
    // The recoil page's "send": the recoil tables in the macro image layout.
    int WriteShootData() override {
        return WriteRecoilData() == 1 ? devicelink::kResultSuccess : devicelink::kResultNoReply;
    }

    // Profile.
    int LoadProfile() override;
    void ApplyProfile() override;
    void ResetToDefaults() override;
    void SaveProfileFiles() override;
    void RefreshLightPanel() override;
    void SetLightParameters(std::uint32_t word1, std::uint32_t word2, std::uint32_t option1,
                            std::uint32_t option2, std::uint32_t option3) override;
    void SelectKey(int key) override;
    void StoreKeyRecord(int button, const storage::KeyRecord& record);
    void ShowFunction(int functionType) override;
    void RenderLights() override;
    void DoEvent(skin::TEventUI& event) override;

    // What the page handlers change (stored and saved here, written by the caller).
    storage::CMouseProfiledata& Profile();
    std::vector<storage::DpiStageRecord>& Stages() { return stages_; }
    int ActiveStage() const { return activeStage_; }
    void SetActiveStage(int stage);
    storage::MouseSystemWords& Words() { return words_; }
    void StoreStages();
    void StoreWords();
    // Shows sub-page n of the settings layout (0 for one it does not have).
    void ShowSubPage(int page);

    // State tests and the page read.
    mouse::MouseInfo Info() const { return mouse::MouseInfo::From(info_); }
    bool InfoRead() const { return infoRead_; }
    const mouse::ButtonMap& Map() const { return map_; }
    mouse::ConfigBlock LastReadBlock() const;
    int OnboardProfile() const;
    const std::vector<storage::KeyRecord>& Keys() const { return keys_; }
    bool ButtonMarked(int button) const;
    storage::LightRecord GetLightInfo() const { return lightInfo_; }
    // The DPI shown for a slider position and the position of a typed DPI.
    int DpiOf(int position) const { return mouse::DpiOfPosition(Info(), position); }
    int PositionOf(int dpi) const { return mouse::PositionOfDpi(Info(), dpi); }

    // The page's controls by name (null when the page has none).
    template <typename T>
    T* Control(std::string_view name) const;

  protected:
    void BindPageControls() override;
    std::chrono::milliseconds LightPass() override;
    void OnEventCode(int code) override;

  private:
    bool LinkUp();
    bool ReadDeviceInfo();
    int MacroCount() const;
    const storage::LightModeLists& Modes();
    void OnDeviceNotify(std::uint16_t value);
    void LoadPageState();
    void MarkChangedButtons();
    void FillButtonList();
    void ShowStages();
    // The preview's effects for a mode (previewLock_ held).
    effects::MouseEffects& EffectsFor(int mode);
    void ShowPollingRate();

    mouse::DeviceInfo info_{};
    bool infoRead_ = false;
    std::array<std::uint8_t, mouse::kKeyMapSize> keyMap_{};
    mouse::ButtonMap map_{};

    mutable std::mutex blockLock_;  // the listeners write bytes 0 and 12
    mouse::ConfigBlock block_{};
    mouse::ConfigBlock previousBlock_{};

    storage::LightRecord lightInfo_{};
    std::vector<storage::DpiStageRecord> stages_;
    int activeStage_ = 0;
    int reportedSlot_ = -1;  // the on-board profile last reported to watchers
    storage::MouseSystemWords words_{};
    std::vector<storage::KeyRecord> keys_;
    std::array<bool, mouse::kLogicalButtons> marked_{};
    std::optional<storage::LightModeLists> modes_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;

    // The preview: the mouse's own renderers; the listeners start ripples.
    SteadyTickSource ticks_;
    effects::SeededRandom random_;
    std::mutex previewLock_;
    // Made again for every new mode: its animation and LEDs start from nothing.
    std::optional<effects::MouseEffects> effects_;
    int effectsMode_ = -1;
    std::vector<effects::EffectStep> steps_;  // guarded by previewLock_
    // Tick count at which the next preview frame is due, and the microseconds past it.
    std::uint32_t nextFrameMs_ = 0;  // guarded by previewLock_
    std::uint32_t nextFrameUs_ = 0;  // guarded by previewLock_
    std::unique_ptr<mouse::MousePageHandlers> page_;
    bool pageServicesSet_ = false;
    std::unique_ptr<PageLightPanel> lightPanel_;  // the page's lighting panel
};

template <typename T>
T* CTarnisMouseDevice::Control(std::string_view name) const {
    skin::CPaintManagerUI* manager = GetManager();
    if (!manager) return nullptr;
    return dynamic_cast<T*>(
        manager->FindSubControlByName(const_cast<CTarnisMouseDevice*>(this), name));
}

}  // namespace korvan::devices
