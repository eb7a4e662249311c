#pragma once
// CTarnisUSBDevice: the base of the four device classes. One object stands for one product and
// is at once its settings page (a horizontal layout built from the product's page layout), the
// owner of its command and listener channels and threads, and the holder of its current light
// state. The kinds add what they store and send.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "catalog/DeviceCatalog.h"
#include "devicelink/DeviceChannel.h"
#include "devicelink/InterfaceTable.h"
#include "devices/ConnectionMonitor.h"
#include "devices/DeviceEvents.h"
#include "devices/DeviceKeyButton.h"
#include "devices/DeviceThreads.h"
#include "devices/LightPreview.h"
#include "devices/effects/BaseSteps.h"
#include "devices/effects/LightRecords.h"
#include "platform/Folders.h"
#include "platform/hid/HidBackend.h"
#include "skin/Containers.h"
#include "skin/Notify.h"
#include "storage/Profiledata.h"

namespace korvan::panels {
class CDeviceProfileUI;
class CLightControlUI;
}  // namespace korvan::panels

namespace korvan::devices {

// What every device object is built with (handed down from the program's composition root).
struct DeviceContext {
    std::shared_ptr<platform::IHidBackend> backend;
    std::shared_ptr<const platform::IFolders> folders;
    // The light preview's clock; the system's tick count when not given (tests move their own).
    std::shared_ptr<const effects::TickSource> ticks;
};

// Timer ids on the device page.
inline constexpr unsigned kTimerDeviceChanged = 1002;

class CTarnisUSBDevice : public skin::CHorizontalLayoutUI,
                         public skin::CNotifyPump,
                         public skin::INotifyUI,
                         public ILinkedDevice {
  public:
    static constexpr std::string_view kClassName = "TarnisUSBDevice";

    // `profile` is the kind's profile data object; none gives the plain one (mouse pad).
    CTarnisUSBDevice(catalog::Product product, DeviceContext context,
                     std::unique_ptr<storage::CBasicProfiledata> profile = nullptr);
    ~CTarnisUSBDevice() override;

    // Stops the light thread and the listeners, then closes the channels. The owner calls it
    // before deleting the object: the threads call the kind's overrides, which must not run
    // while the kind is being destroyed.
    void Shutdown();

    std::string_view GetClass() const override { return kClassName; }
    bool IsClass(std::string_view className) const override;

    // Set-up by the creator: which row of the device selector it is and the slot it stands for;
    // then the page's buttons and controls are bound.
    void Setup(int deviceIndex, const devicelink::InterfaceSlot& identity);

    // Binds "key_"n and "light_"n inside "SelectPanel", then the kind's own controls.
    virtual void BindKeyButtons();
    virtual void BindPageControls() {}
    // The page's profile panel (null when the page has none).
    panels::CDeviceProfileUI* ProfilePanel() const { return profilePanel_; }
    // The page's lighting panel (null when the page has none).
    panels::CLightControlUI* LightPanel() const;

    // Only notifications from this page's own controls reach the page's handlers.
    void Notify(skin::TNotifyUI& msg) override;
    void DoEvent(skin::TEventUI& event) override;
    // A page that is not the one shown (another device's tab is selected) computes no preview.
    void SetVisible(bool visible = true) override;
    void SetInternVisible(bool visible = true) override;
    void SetManager(skin::CPaintManagerUI* manager, skin::CControlUI* parent,
                    bool init = true) override;

    // ILinkedDevice.
    const catalog::ProductFacts& Facts() const override { return facts_; }
    devicelink::DeviceChannel& CommandChannel() override { return commandChannel_; }
    void AttachListener(Route route, const std::string& path) override;
    void DetachListener(Route route) override;
    const devicelink::InterfaceSlot& Identity() const override { return identity_; }
    void SetIdentity(const devicelink::InterfaceSlot& identity) override { identity_ = identity; }
    // Until a kind reads its device, the page previews the lighting of the default profile.
    void LoadFromDevice() override;
    void RefreshPower() override {}

    // Kind behaviour the main window and the panels call.
    virtual void OnDeviceChanged() {}
    virtual bool IsLinked();
    virtual void RenderLights();
    virtual void ShowFunction(int functionType);
    int GetFunctionType() const { return functionType_; }
    // First word: mode, brightness, speed, direction from the lowest byte; second word:
    // colourful, red, green, blue; then three values handed through.
    virtual void SetLightParameters(std::uint32_t word1, std::uint32_t word2, std::uint32_t option1,
                                    std::uint32_t option2, std::uint32_t option3);
    std::array<std::uint32_t, 5> GetLightParameters() const;
    void SetSoftwareLightControl(bool on);
    bool SoftwareLightControl() const { return softwareLightControl_; }
    // While set, the main window's synchronised lighting fills the LED colours and the device's
    // own light loop rests; clearing it wakes the loop again.
    void SetLightSynced(bool synced);
    bool LightSynced() const { return commandChannel_.lightSynced(); }
    void SetWindowActive(bool active) { windowActive_ = active; }
    void SetWindowHidden(bool hidden) { windowHidden_ = hidden; }
    bool WindowHidden() const { return windowHidden_; }
    // Whether the main window is on screen (shown and not minimised). Off screen the preview
    // computes no frames and the page is not painted.
    void SetPageOnScreen(bool onScreen);
    bool PageOnScreen() const { return pageOnScreen_; }
    // Whether the refresh timer must keep running off screen (a kind that streams the frames
    // it renders to the device says so); the base only paints.
    virtual bool RendersOffScreen() const { return false; }
    // Whether anyone needs the light thread's frames now: the page is seen or the kind streams.
    bool FramesWanted() const { return (pageOnScreen_ && pageShown_) || RendersOffScreen(); }

    // LED colours: red, green, blue and intensity packed from the lowest byte.
    void SetLedColour(int index, std::uint32_t value);
    std::uint32_t GetLedColour(int index) const;
    std::size_t LightCount() const { return ledColours_.size(); }

    catalog::Product Product() const { return facts_.product; }
    int GetDeviceIndex() const { return deviceIndex_; }
    bool HasBatteryView() const { return facts_.batteryView; }
    CDeviceKeyButtonUI* KeyButton(int index) const;
    CDeviceKeyButtonUI* LightButton(int index) const;

    // Folders: the device's user data folder (created on every ask), the shipped defaults.
    std::filesystem::path DeviceFolder() const;
    std::filesystem::path DefaultsFolder() const;
    std::filesystem::path DefaultProfileFile() const;
    std::filesystem::path LightLibraryFile() const;

    // Profile: the current profile file (device folder + name + ".Json") in the kind's profile
    // data object. Without a name set, the profile list's selected profile is taken.
    void SetProfileName(std::string name);
    virtual std::string GetProfileName() const;
    std::filesystem::path CurrentProfileFile() const;
    // Loads the current profile file and applies it; 0 when nothing could be loaded.
    virtual int LoadProfile();
    // Takes the profile data's light values into the light state.
    virtual void ApplyProfile();
    virtual void SaveProfile();
    // Points the profile data at the current profile and light library files.
    virtual void SaveProfileFiles();
    // The default profile's settings become the current profile's.
    virtual void ResetToDefaults();
    virtual void RefreshLightPanel() {}

    // Kind slots the main window calls; the kinds that have them replace these.
    // (slot, slot byte, and the mouse's byte-59 value, screen width and height)
    virtual int WriteSettings(int /*slot*/, int /*slotByte*/, int /*mouseByte59*/ = 1,
                              int /*width*/ = 0, int /*height*/ = 0) {
        return 0;
    }
    virtual int WriteCurrentKeyMaps(int /*profileSlot*/) { return 0; }
    // The mouse packs its four recoil tables and sends them; a channel result code.
    virtual int WriteShootData() { return 0; }
    virtual std::vector<int> LoadMacroLibrary() { return {}; }
    virtual int WriteMacros(const std::vector<int>& /*macros*/) { return 0; }
    virtual void PruneMacroAssignments() {}
    virtual void SelectKey(int key) { selectedKey_ = key; }
    int SelectedKey() const { return selectedKey_; }
    virtual void AudioLevels(std::span<const std::int32_t> /*levels*/) {}
    virtual void AudioSpectrum(std::span<const std::int32_t> /*values*/) {}

    // Where the power status a kind reads is shown (the device's power card).
    using PowerView = std::function<void(std::span<const std::uint8_t>)>;
    void SetPowerView(PowerView view) { powerView_ = std::move(view); }
    // The last power status read (empty before the first read).
    const std::vector<std::uint8_t>& LastPowerStatus() const { return lastPower_; }
    // Where the device's own changes (profile, DPI stage, settings) are reported.
    void SetEventSink(DeviceEventSink sink) { eventSink_ = std::move(sink); }
    storage::CBasicProfiledata& ProfileData() { return *profile_; }
    const storage::CBasicProfiledata& ProfileData() const { return *profile_; }

    void StartLightThread();
    void StopLightThread();
    bool LightThreadRunning() const { return lightLoop_.Running(); }

  protected:
    // One pass of the light thread: the next preview frame into the LED colours; returns the
    // pause before the next pass.
    virtual std::chrono::milliseconds LightPass();
    // An event code from a listener (listener thread); the base handles the settings-changed
    // codes, the kinds the rest.
    virtual void OnEventCode(int code);

    effects::LightRecord LightState() const;
    // The light state the preview animates; a kind may take some of it from its device.
    virtual effects::LightRecord PreviewLight() const { return LightState(); }
    // After a change PreviewLight shows that the light state does not.
    void WakeLightLoop() { lightLoop_.Wake(); }
    effects::EffectCounters& Counters() { return counters_; }
    std::vector<effects::LedColour>& LedColours() { return ledColours_; }
    std::mutex& LightStateLock() const { return lightStateLock_; }
    std::mutex& LedLock() const { return ledLock_; }
    const DeviceContext& Context() const { return context_; }
    void ReportEvent(DeviceEventKind kind, int value = -1) {
        if (eventSink_) eventSink_(DeviceEvent{kind, Product(), false, value});
    }
    void ShowPower(std::span<const std::uint8_t> status) {
        lastPower_.assign(status.begin(), status.end());
        if (powerView_) powerView_(status);
    }
    // The light state from a profile's 17-byte light record (the first eight fields).
    void SetLightFromRecord(const storage::LightRecord& record);

  private:
    EventListener& ListenerOf(Route route);
    void FollowVisibility();
    // The profile and recoil panels of the page, bound to this device's folders.
    void BindPanels();

    const catalog::ProductFacts& facts_;
    DeviceContext context_;
    devicelink::DeviceChannel commandChannel_;
    devicelink::DeviceChannel listenerChannel_;  // its endpoints carry the listeners
    EventListener cableListener_;
    EventListener receiverListener_;
    LightLoop lightLoop_;

    std::unique_ptr<storage::CBasicProfiledata> profile_;
    std::string profileName_;
    PowerView powerView_;
    std::vector<std::uint8_t> lastPower_;
    DeviceEventSink eventSink_;
    int selectedKey_ = -1;

    devicelink::InterfaceSlot identity_;
    int deviceIndex_ = 0;
    int functionType_ = 0;
    bool softwareLightControl_ = true;
    bool windowActive_ = true;
    bool windowHidden_ = false;
    std::atomic<bool> pageOnScreen_{true};
    std::atomic<bool> pageShown_{true};  // the page itself is visible in the window

    panels::CDeviceProfileUI* profilePanel_ = nullptr;
    std::vector<CDeviceKeyButtonUI*> keyButtons_;
    std::vector<CDeviceKeyButtonUI*> lightButtons_;

    mutable std::mutex lightStateLock_;
    mutable std::mutex ledLock_;
    effects::LightRecord light_{};  // guarded by lightStateLock_
    std::array<std::uint32_t, 3> lightOptions_{};
    effects::EffectCounters counters_;
    std::vector<effects::LedColour> ledColours_;  // guarded by ledLock_

    // Light thread only.
    SteadyTickSource steadyTicks_;
    const effects::TickSource& ticks_;
    effects::SeededRandom random_;
    std::unique_ptr<LightPreview> preview_;
    std::optional<effects::LightRecord> previewLight_;
    std::uint32_t nextFrameMs_ = 0;  // tick count at which the next preview frame is due
    bool lightStateSet_ = false;
};

}  // namespace korvan::devices
