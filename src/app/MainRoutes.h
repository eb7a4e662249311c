#pragma once
// The main window's notification routing: one table from notification type and control name (a
// whole name, or a prefix ending in "_" followed by the item's index) to the handler that takes
// it. The window binds its own handlers; the pages' and panels' handlers are reached through
// IPageHandlers with the selected device.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "skin/NotifyRouter.h"

namespace korvan::devices {
class CTarnisUSBDevice;
}

namespace korvan::app {

enum class MainRoute : std::uint8_t {
    // The window's own handlers.
    WindowInit,
    WindowSize,
    CloseButton,
    MinimiseButton,
    MaximiseButton,
    RestoreButton,
    NoDeviceOk,
    LightControlSwitch,
    SelectPrevious,
    SelectNext,
    SyncLighting,
    DeviceSelect,
    SyncMark,
    FunctionTab,   // index: the function panel, 1-8
    ProfileCombo,  // a profile switch 400 ms later
    // Secondary windows.
    SkinWindow,
    SettingsWindow,
    // The pages and panels, with the selected device.
    AudioLightStyles,
    KeyAssignment,
    Lighting,
    DeviceSettingAction,
    Profiles,
    MacroEditor,
    ShootData,
    Headset,
    MouseSettings,
    KeyboardSettings,
    LiveDpi,
    KeyPictureSelection,
    // Seen and left alone; Ignored also skips the skin library's default handling.
    NoAction,
    Ignored,
};
inline constexpr std::size_t kMainRouteCount = static_cast<std::size_t>(MainRoute::Ignored) + 1;

std::string_view RouteName(MainRoute route);

// One row: a notification type, the names it applies to (separated by blanks; empty: every
// sender) and the handler. A numbered row hands each whole name its 1-based place in the list as
// the index.
struct RouteRow {
    std::string_view type;
    std::string_view names;
    MainRoute route;
    bool numbered = false;
};

std::span<const RouteRow> MainRouteTable();

// What the pages and panels do with the notifications routed to them. `selected` is null only
// for the secondary windows' routes, which need no device.
class IPageHandlers {
  public:
    virtual ~IPageHandlers() = default;
    virtual void Handle(MainRoute route, devices::CTarnisUSBDevice* selected, skin::TNotifyUI& msg,
                        int index) = 0;
};

// Until the pages and panels take their notifications: one debugger line for each.
class UnbuiltPageHandlers final : public IPageHandlers {
  public:
    void Handle(MainRoute route, devices::CTarnisUSBDevice* selected, skin::TNotifyUI& msg,
                int index) override;
};

class MainRoutes {
  public:
    // index: the number after a prefix, the place in a numbered row, or -1.
    using Handler = std::function<void(skin::TNotifyUI& msg, int index)>;
    enum class Result { Unrouted, Routed, Swallowed };

    MainRoutes();
    MainRoutes(const MainRoutes&) = delete;
    MainRoutes& operator=(const MainRoutes&) = delete;

    // A route without a handler takes its notifications and does nothing.
    void Bind(MainRoute route, Handler handler);
    // Swallowed: the notification must not reach the skin library's default handling either.
    Result Route(skin::TNotifyUI& msg) const;

  private:
    void Dispatch(MainRoute route, skin::TNotifyUI& msg, int index) const;

    skin::CNotifyRouter byName_;
    std::array<Handler, kMainRouteCount> handlers_;
};

}  // namespace korvan::app
