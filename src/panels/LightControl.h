#pragma once
// CLightControlUI: the lighting panel of a device page. It shows a device's light settings (mode,
// brightness, speed, direction, colour, multicolour, area mode, custom group, audio colours) and
// arranges its groups for the chosen mode from the kind's layout table. What a change does to
// the device is the page handlers' business; they read the panel through the getters.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "panels/LightLayouts.h"
#include "skin/Containers.h"
#include "storage/LightModes.h"
#include "storage/ProfileRecords.h"

namespace korvan::panels {

// 0xFF000000 + red × 65536 + green × 256 + blue.
constexpr std::uint32_t PackColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return 0xFF000000u | static_cast<std::uint32_t>(red) << 16 |
           static_cast<std::uint32_t>(green) << 8 | blue;
}

class CLightControlUI : public skin::CHorizontalLayoutUI {
  public:
    static constexpr std::string_view kClassName = "LightControlItem";
    static constexpr int kModeItemHeight = 30;

    std::string_view GetClass() const override { return kClassName; }
    bool IsClass(std::string_view className) const override;

    void SetDeviceKind(int kind);
    int DeviceKind() const { return kind_; }
    // One mode item per entry (text and user data: its text key; hidden when not visible), and
    // the maxima of the brightness and speed sliders.
    void FillModes(const std::vector<storage::LightMode>& modes, int brightnessMax, int speedMax);
    // The keyboard's area modes, when the list has any (else the layout's items stay).
    void FillAreaModes(const std::vector<std::string>& textKeys);
    void ShowLightInfo(const storage::LightRecord& light);
    // Arranges the groups for `mode` from the kind's table.
    void ShowLayout(int mode);
    // Both throw std::runtime_error when a control they need is missing from the layout.
    void SetAudioLightInfo(const storage::AudioLightRecord& audio);
    storage::AudioLightRecord GetAudioLightInfo(bool takeColour);
    // Background colour of "audiocolor_option_" n; 0 when there is no such button.
    std::uint32_t GetLightAudioColor(int n) const;
    void SetSameModeAvailable(bool available);
    bool SameModeAvailable() const { return sameAvailable_; }

    // Getters: -1 or 0 where a control is missing.
    int ModeSelection() const { return ComboSelection("light_combo_modeSelect"); }
    int CustomGroupSelection() const { return ComboSelection("light_combo_custommodeSelect"); }
    int AreaSelection() const { return ComboSelection("light_combo_ZZCCmodeSelect"); }
    int AudioModeSelection() const { return ComboSelection("light_combo_audiomodeSelect"); }
    int Brightness() const { return SliderValue("deng_light_slider"); }
    int Speed() const { return SliderValue("deng_speed_slider"); }
    std::string EditText(std::string_view name) const;
    // 0xFF000000 when the palette is missing.
    std::uint32_t PaletteColour() const;
    bool MultiColour() const { return OptionSelected("deng_7color_check"); }

    // Setters the handlers use to show a change at once.
    void SelectCustomGroup(int group);
    void ShowColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void SetMultiColour(bool on);
    void SetEditText(std::string_view name, std::string text);
    // The audio colour being edited in the audio edits, palette and colour button.
    void ShowAudioColour(std::uint32_t colour);

    // Named controls below the panel (null when the layout lacks one).
    skin::CControlUI* Find(std::string_view name) const;

  private:
    int ComboSelection(std::string_view name) const;
    int SliderValue(std::string_view name) const;
    bool OptionSelected(std::string_view name) const;
    void SetOption(std::string_view name, bool on);
    void Apply(std::string_view name, Set enabled);
    void Show(std::string_view name, Set shown);

    int kind_ = 1;
    bool sameAvailable_ = false;
    int shownMode_ = 0;
    storage::AudioLightRecord audio_{};
};

}  // namespace korvan::panels
