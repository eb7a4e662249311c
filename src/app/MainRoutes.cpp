#include "app/MainRoutes.h"

#include <array>

#include "platform/DebugLog.h"
#include "skin/Control.h"

namespace korvan::app {
namespace {

namespace n = skin::notify;
using R = MainRoute;

// Notification type "click_*" values of the key picture list, used only here.
constexpr std::string_view kClickSelectEnd = "click_select_end";

constexpr std::array kRows = std::to_array<RouteRow>({
    // Window life.
    {n::kWindowInit, "", R::WindowInit},
    {n::kWindowSize, "", R::WindowSize},
    // Title bar, notices, footer and selector.
    {n::kClick, "closebtn", R::CloseButton},
    {n::kClick, "minbtn", R::MinimiseButton},
    {n::kClick, "maxbtn", R::MaximiseButton},
    {n::kClick, "restorebtn", R::RestoreButton},
    {n::kClick, "skinbtn", R::SkinWindow},
    {n::kClick, "setbtn", R::SettingsWindow},
    {n::kClick, "nodevice_ok_btn", R::NoDeviceOk},
    {n::kClick, "control_light_status", R::LightControlSwitch},
    {n::kClick, "device_select_prev", R::SelectPrevious},
    {n::kClick, "device_select_next", R::SelectNext},
    {n::kClick, "deng_same_mode", R::SyncLighting},
    {n::kSelectChanged, "device_select", R::DeviceSelect},
    {n::kSelectChanged, "synchro_device_select", R::SyncMark},
    {n::kSelectChanged,
     "deng_Op_tab key_Op_tab macro_Op_tab system_Op_tab cursor_Op_tab 6533_voice_Op_tab "
     "magic_Op_tab Virtual7.1_Op_tab",
     R::FunctionTab, true},
    // Clicks of the pages and panels.
    {n::kClick, "Close_bkColor_btn music_setting_btn", R::AudioLightStyles},
    {n::kClick,
     "key_ default_btn reset_repeat_btn key_butt_keysave key_butt_keydefalut key_butt_keycancel "
     "key_butt_prosave",
     R::KeyAssignment},
    {n::kClick,
     "color_option_ audiocolor_option_ DPI_color_option_ custom_bright_color_btn "
     "custom_off_color_btn light_ deng_colordp_btn",
     R::Lighting},
    {n::kClick, "windowdeviceset_", R::DeviceSettingAction},
    {n::kClick,
     "device_add_btn device_sub_btn device_export_btn device_import_btn device_copy_btn "
     "device_reset_btn device_profile_edit_save_btn profile_fun_spread_btn",
     R::Profiles},
    {n::kClick,
     "macro_btn_starredio macro_btn_stopredio macro_btn_name_add macro_btn_name_sub "
     "macro_btn_name_edit macro_btn_save macro_btn_cancel macro_btn_export macro_btn_import "
     "macro_btn_up macro_btn_down macro_btn_uptop macro_btn_downbottom macro_btn_delete "
     "macro_btn_deleteall macro_inset_moveleftkey_btn macro_inset_moverightkey_btn "
     "macro_inset_moveupkey_btn macro_inset_movedownkey_btn",
     R::MacroEditor},
    {n::kClick,
     "shootdate_save_btn shootdate_reset_btn shootdate_import_btn shootdate_export_btn "
     "bullet_selected_prev bullet_selected_next",
     R::ShootData},
    {n::kClick, "hs_EQ_btn_save hs_EQ_btn_delete", R::Headset},
    // Options and tabs.
    {n::kSelectChanged,
     "DPI_enable_check_ DPI_select_check_ polling_rate_option_ mouse_device_seting_option_ "
     "pointer_precision_check scrolls_page_check",
     R::MouseSettings},
    {n::kSelectChanged,
     "repeat_delay_check_ winlockflag_option wflag_option 6flag_option keyset_fn keyboard_key_ "
     "key_ComBox_check_",
     R::KeyboardSettings},
    {n::kSelectChanged,
     "deng_FXL_check deng_FXR_check deng_7color_check deng_7audiocolor_check audio_BkColor_check "
     "audio_FgColor_check",
     R::Lighting},
    {n::kSelectChanged, "shoot_gun_op_ bullet_op_ bullet_x_check bullet_y_check", R::ShootData},
    {n::kSelectChanged,
     "magic_option_ magic_enable_option 6533_eq_option_ 6533_MicIn_option 6533_MicMoniter_option",
     R::Headset},
    // Sliders.
    {n::kValueChanged, "DPI_slider_ pointer_speed_slider scroll_speed_slider double_click_slider",
     R::MouseSettings},
    {n::kValueChanged, "repeat_rate_slider", R::KeyboardSettings},
    {n::kValueChanged,
     "deng_light_slider deng_speed_slider R_light_slider G_light_slider B_light_slider "
     "voice_sensitivity",
     R::Lighting},
    {n::kValueChanged, "6533_eq_hz_slider_ 6533_MicIn_slider 6533_MicMoniter_slider", R::Headset},
    {n::kMoveValueChanged, "kuvex_DPI_slider_ kuvex_DPI_edit_ DPI_slider_", R::LiveDpi},
    {n::kColorChanged, "deng_Color_Pallet deng_audioColor_Pallet", R::Lighting},
    // Combos.
    {n::kItemSelect, "device_profile_combo", R::ProfileCombo},
    {n::kItemSelect,
     "light_combo_modeSelect light_combo_custommodeSelect light_combo_ZZCCmodeSelect "
     "light_combo_audiomodeSelect",
     R::Lighting},
    {n::kItemSelect,
     "keyset_function_combo keyset_macro_over_combo keyset_mousekey_combo "
     "keyset_mouseswing_combo keyset_mousewheel_combo keyset_mousedpi_combo keyset_media_combo "
     "keyset_system_combo keyset_macro_combo keyset_gunkey_combo keyset_combokey_combo",
     R::KeyAssignment},
    {n::kItemSelect, "macro_name_list", R::MacroEditor},
    {n::kMenu, "macro_action macro_action_list", R::MacroEditor},
    {n::kItemSelect, "custom_eq_name_combo", R::Headset},
    // Edits losing the focus.
    {n::kKillFocus, "kuvex_DPI_edit_ kuvex_DPI_slider_ DPI_edit_", R::MouseSettings},
    {n::kKillFocus,
     "deng_edit_R deng_edit_G deng_edit_B deng_audioedit_R deng_audioedit_G deng_audioedit_B",
     R::Lighting},
    {n::kKillFocus,
     "keyset_keyboard_text_edit keyset_mouseswing_num_edit keyset_mouseswing_delay_edit "
     "keyset_mouseswing_speed_edit keyset_mousewheel_num_edit keyset_mousewheel_delay_edit "
     "keyset_mousewheel_speed_edit keyset_mousefire_interval_edit keyset_mousefire_num_edit "
     "keyset_macro_cycle_edit",
     R::KeyAssignment},
    {n::kSetFocus, "keyset_keyboard_text_edit", R::KeyAssignment},
    {n::kKillFocus, "bullet_x_eidt bullet_y_eidt bullet_delay_eidt", R::ShootData},
    {n::kKillFocus, "macro_delay", R::MacroEditor},
    // Key pictures.
    {kClickSelectEnd, "device_key_light mouse_device_key_light", R::KeyPictureSelection},
    // Seen, nothing to do; the two list edits are dropped before the default handling.
    {n::kMouseEnter, "kuvexms_key_", R::NoAction},
    {n::kMouseLeave, "", R::NoAction},
    {n::kItemClick, "", R::NoAction},
    {n::kTextChanged, "", R::NoAction},
    {"click_wpremove", "", R::Ignored},
    {"click_wpedit", "", R::Ignored},
});

constexpr auto kRouteNames = std::to_array<std::string_view>({
    "WindowInit",
    "WindowSize",
    "CloseButton",
    "MinimiseButton",
    "MaximiseButton",
    "RestoreButton",
    "NoDeviceOk",
    "LightControlSwitch",
    "SelectPrevious",
    "SelectNext",
    "SyncLighting",
    "DeviceSelect",
    "SyncMark",
    "FunctionTab",
    "ProfileCombo",
    "SkinWindow",
    "SettingsWindow",
    "AudioLightStyles",
    "KeyAssignment",
    "Lighting",
    "DeviceSettingAction",
    "Profiles",
    "MacroEditor",
    "ShootData",
    "Headset",
    "MouseSettings",
    "KeyboardSettings",
    "LiveDpi",
    "KeyPictureSelection",
    "NoAction",
    "Ignored",
});
static_assert(kRouteNames.size() == kMainRouteCount);

// Calls `each` with every blank-separated name of a row and its 1-based place.
template <typename F>
void ForEachName(std::string_view names, F each) {
    int place = 0;
    while (!names.empty()) {
        const auto end = names.find(' ');
        const std::string_view name = names.substr(0, end);
        if (!name.empty()) each(name, ++place);
        if (end == std::string_view::npos) break;
        names.remove_prefix(end + 1);
    }
}

}  // namespace

std::string_view RouteName(MainRoute route) {
    return kRouteNames[static_cast<std::size_t>(route)];
}

std::span<const RouteRow> MainRouteTable() {
    return kRows;
}

void UnbuiltPageHandlers::Handle(MainRoute route, devices::CTarnisUSBDevice*, skin::TNotifyUI& msg,
                                 int) {
    platform::DebugOutput("app: " + std::string(RouteName(route)) + " is not built yet (" +
                          msg.sType + " " + (msg.pSender ? msg.pSender->GetName() : "") + ")");
}

MainRoutes::MainRoutes() {
    for (const RouteRow& row : kRows) {
        ForEachName(row.names, [&](std::string_view name, int place) {
            const MainRoute route = row.route;
            const bool numbered = row.numbered;
            byName_.Add(row.type, {name},
                        [this, route, numbered, place](skin::TNotifyUI& msg, int index) {
                            Dispatch(route, msg, numbered ? place : index);
                        });
        });
    }
}

void MainRoutes::Bind(MainRoute route, Handler handler) {
    handlers_[static_cast<std::size_t>(route)] = std::move(handler);
}

MainRoutes::Result MainRoutes::Route(skin::TNotifyUI& msg) const {
    if (byName_.Route(msg)) return Result::Routed;
    for (const RouteRow& row : kRows) {
        if (!row.names.empty() || row.type != msg.sType) continue;
        Dispatch(row.route, msg, -1);
        return row.route == MainRoute::Ignored ? Result::Swallowed : Result::Routed;
    }
    return Result::Unrouted;
}

void MainRoutes::Dispatch(MainRoute route, skin::TNotifyUI& msg, int index) const {
    if (const Handler& handler = handlers_[static_cast<std::size_t>(route)]) handler(msg, index);
}

}  // namespace korvan::app
