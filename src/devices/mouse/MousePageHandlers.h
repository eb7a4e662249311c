#pragma once
// What the main window does with the mouse page's controls: the DPI stages (enable, choose,
// slider, typed DPI, colour), the polling rate, the pointer settings kept in the profile, the
// links to the system's own settings pages and the sub-page tabs.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "devices/mouse/MouseDevice.h"
#include "devices/mouse/SystemSettings.h"
#include "skin/Notify.h"

namespace korvan::devices::mouse {

struct MousePageServices {
    // Opens the system's own settings pages; none: their links are hidden.
    std::shared_ptr<ISystemSettings> systemSettings = std::make_shared<DesktopSettings>();
    // The palette dialog on an opaque ARGB colour: the chosen colour, or none when cancelled.
    std::function<std::optional<std::uint32_t>(std::uint32_t)> chooseColour;
    // Tells the user something went wrong (a language text key).
    std::function<void(std::string_view)> tell;
};

// The kuvex DPI edits accept 200..6500.
inline constexpr int kKuvexMin = 200;
inline constexpr int kKuvexMax = 6500;
// What the user sees when the mouse did not take a setting.
inline constexpr std::string_view kWriteFailedText = "mouse_write_failed_text";

class MousePageHandlers {
  public:
    explicit MousePageHandlers(MousePageServices services) : services_(std::move(services)) {}

    // True when the notification belonged to the mouse page and was handled.
    bool Handle(CTarnisMouseDevice& mouse, skin::TNotifyUI& msg);
    // Links the system cannot open are not shown.
    void ShowLinks(CTarnisMouseDevice& mouse) const;

  private:
    void EnableStage(CTarnisMouseDevice& mouse, int n, bool on);
    void SelectStage(CTarnisMouseDevice& mouse, int n);
    void SetStagePosition(CTarnisMouseDevice& mouse, int n, int position);
    void ChooseColour(CTarnisMouseDevice& mouse, int n);
    void SelectPollingRate(CTarnisMouseDevice& mouse, int n);
    void Write(CTarnisMouseDevice& mouse);
    bool HandleSlider(CTarnisMouseDevice& mouse, std::string_view name, int value, bool released);

    MousePageServices services_;
};

}  // namespace korvan::devices::mouse
