#pragma once
// CTarnisKeyboardDevice: the keyboard's device object and page. It reads the keyboard's key
// tables and settings block, writes the settings block, the two key maps, the custom colour
// groups and the macro image, drives the light effect engine on its light thread and streams
// the host-driven modes, and runs the page's own switches (polling rate, Win lock, W and 6-key
// flags, key repeat).
#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "devices/DeviceBase.h"
#include "devices/keyboard/KeyMapBuilder.h"
#include "devices/keyboard/KeyPositions.h"
#include "devices/keyboard/KeySetLink.h"
#include "devices/keyboard/KeyboardConfigBlock.h"
#include "devices/keyboard/KeyboardLightDriver.h"
#include "devices/keyboard/KeyboardPanels.h"
#include "devices/keyboard/KeyboardSwitchControls.h"
#include "devices/keyboard/LightPanelLink.h"
#include "devices/keyboard/LightStreamer.h"
#include "storage/KeyboardProfiledata.h"

namespace korvan::devices {

// Timer on the keyboard page: a notification from the keyboard asks for a page refresh.
inline constexpr unsigned kTimerKeyboardNotify = 1010;

class CTarnisKeyboardDevice : public CTarnisUSBDevice {
  public:
    static constexpr std::string_view kClassName = "TarnisKeyboardDevice";
    static constexpr int kCustomMode = 19;

    explicit CTarnisKeyboardDevice(DeviceContext context);
    ~CTarnisKeyboardDevice() override;
    std::string_view GetClass() const override { return kClassName; }

    void SetLightPanel(keyboard::IKeyboardLightPanel* panel) { lightPanel_ = panel; }
    void SetKeyPanel(keyboard::IKeyAssignmentPanel* panel) { keyPanel_ = panel; }

    // Settings and key maps.
    void ReadKeyTables();
    // The slot number in use.
    int ReadSettings();
    // The channel's result of the block write.
    int WriteSettings(int slot, int slotByte, int mouseByte59 = 1, int width = 0,
                      int height = 0) override;
    bool SettingsPending() const { return settingsPending_; }
    // 1 written, 0 not connected (or the key tables never read), else the channel's result of
    // the failed map write.
    int WriteKeyMaps(int profileSlot, std::vector<storage::KeyRecord> keys);
    int WriteCurrentKeyMaps(int profileSlot) override;
    void SelectKey(int key) override;
    void StoreKeyRecord(const storage::KeyRecord& record);
    void PruneMacroAssignments() override;
    // The key assignment panel of the page (null when the page has none).
    panels::CKeySetControlUI* KeySetPanel() const { return keySet_.Panel(); }
    // What every key does, named on the keyboard picture for the layer shown.
    void RefreshKeyNames();
    std::vector<std::string> MacroNames() const;
    // A profile or settings change reported by the keyboard (listener thread).
    void OnDeviceNotify(std::uint16_t value);
    void OnDeviceChanged() override;
    void RefreshPower() override;
    void LoadFromDevice() override;
    int LoadProfile() override;

    // Lighting.
    void ApplyProfile() override;
    void SetLightParameters(std::uint32_t word1, std::uint32_t word2, std::uint32_t option1,
                            std::uint32_t option2, std::uint32_t option3) override;
    // The 17 bytes of the profile's light settings.
    void SetLightInfo(const storage::LightRecord& light);
    storage::LightRecord GetLightInfo() const { return lightInfo_; }
    void RefreshLightPanel() override;
    void ResetToDefaults() override;
    void RenderLights() override;
    void SetCustomGroup(int group);
    void LoadCustomGroup();
    void PaintCustomKey(int key);
    // Keys 0-125 of the colour vector take one colour; stored as the group chosen in the panel
    // (when one is), saved, and written to the keyboard in the custom mode.
    void PaintCustomGroup(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    // The audio light settings of the audio mode: kept, stored in the profile and handed to the
    // effect engine (they never go to the keyboard itself).
    void SetAudioLightInfo(const storage::AudioLightRecord& audio);
    storage::AudioLightRecord GetAudioLightInfo() const { return audio_; }
    void AudioLevels(std::span<const std::int32_t> levels) override;
    void AudioSpectrum(std::span<const std::int32_t> values) override;
    void OnKeyEvent(int position, int action);

    // Macros and the Fn layer.
    std::vector<int> LoadMacroLibrary() override;
    int WriteMacros(const std::vector<int>& macros) override;
    void ToggleFnLayer();
    void UpdateKeyAvailability();
    // The keys offered and the Fn switch follow the page shown.
    void ShowFunction(int functionType) override;

    // State the page and tests read.
    const keyboard::KeyPositions& Positions() const { return positions_; }
    const keyboard::SystemStages& System() const { return system_; }
    const std::vector<storage::KeyRecord>& Keys() const { return keys_; }
    bool FnLayerShown() const { return fnFlag_ != 0; }
    // The language text key naming what a key does on the layer shown: its own key's name
    // while it keeps its default (or, on the Fn layer, has nothing assigned).
    std::optional<std::string_view> KeyLabelOf(int key) const;
    int Slot() const { return slot_.load(); }
    keyboard::ConfigBlock LastReadBlock() const;
    keyboard::StreamStats StreamStats() const { return streamer_.Stats(); }
    int MacroCapacity() const { return deviceInfo_[6] * 128; }

    void DoEvent(skin::TEventUI& event) override;

  protected:
    void BindPageControls() override;
    std::chrono::milliseconds LightPass() override;
    // The host-driven modes stream every frame to the keyboard, seen or not.
    bool RendersOffScreen() const override;
    void OnEventCode(int code) override;

  private:
    storage::CKeyboardProfiledata& Profile();
    int MacroCount() const;
    void ReadDeviceInfo();
    const storage::LightModeLists& Modes();
    // The light settings to the base's light state and the engine.
    void PushLight();
    void SaveSystem();
    // A switch of the page to the keyboard; kept pending until the keyboard has taken it.
    void WriteSettingsFromPage();
    void OnSwitchChanged(skin::TNotifyUI& msg);
    int KeyCount() const { return deviceInfo_[5]; }
    // Custom groups: the colour vector as key colours; the group to and from the keyboard.
    std::vector<storage::KeyColor> ColourVector() const;
    void SetColourVector(const std::vector<storage::KeyColor>& colours);
    void WriteCustomGroup(bool scaleByAlpha);
    void ReadCustomGroup();
    template <typename T>
    T* Control(std::string_view name) const;

    std::array<std::uint8_t, devicelink::kDeviceInfoSize> deviceInfo_{};
    std::array<std::uint8_t, keyboard::kKeyMapSize> identityMap_{};
    std::array<std::uint8_t, keyboard::kKeyMapSize> ledMap_{};
    keyboard::KeyPositions positions_;
    bool tablesRead_ = false;  // since the object was made
    bool infoRead_ = false;

    mutable std::mutex blockLock_;  // the listener thread changes byte 17
    keyboard::ConfigBlock lastRead_{};
    std::atomic<int> slot_{0};
    int reportedSlot_ = -1;  // the on-board profile last reported to watchers

    storage::LightRecord lightInfo_{};
    std::atomic<int> lightMode_{0};         // lightInfo_.selectItem for the light thread
    storage::LightRecord lastLight_{};      // the light fields of the last block read
    storage::LightRecord previousLight_{};  // and the read before
    storage::AudioLightRecord audio_{};
    keyboard::SystemStages system_;
    std::vector<storage::KeyRecord> keys_;
    std::uint8_t fnFlag_ = 0;
    bool settingsPending_ = false;
    std::optional<storage::LightModeLists> modes_;

    keyboard::IKeyboardLightPanel* lightPanel_ = nullptr;
    std::unique_ptr<keyboard::LightPanelLink> pagePanel_;  // the page's own lighting panel
    keyboard::IKeyAssignmentPanel* keyPanel_ = nullptr;
    keyboard::KeySetLink keySet_;

    SteadyTickSource ticks_;
    effects::SeededRandom random_;
    keyboard::KeyboardLightDriver driver_;
    keyboard::LightStreamer streamer_;
    keyboard::KeyboardSwitchControls switches_;
};

}  // namespace korvan::devices
