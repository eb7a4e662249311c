#include "devices/mouse/MousePageHandlers.h"

#include <algorithm>
#include <charconv>

#include "skin/Edit.h"
#include "skin/Labels.h"
#include "skin/Slider.h"

namespace korvan::devices::mouse {
namespace {

namespace n = skin::notify;

// The number after `prefix` in a control name ("DPI_slider_3" → 3), or -1.
int NumberAfter(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return -1;
    int number = -1;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    const auto [end, error] = std::from_chars(first, last, number);
    return error == std::errc() && end == last ? number : -1;
}

// A typed number; an empty or unreadable edit counts as 0.
int NumberIn(std::string_view text) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string Indexed(std::string_view prefix, int i) {
    return std::string(prefix) + std::to_string(i);
}

storage::DpiStageRecord& StageOf(CTarnisMouseDevice& mouse, int i) {
    std::vector<storage::DpiStageRecord>& stages = mouse.Stages();
    if (static_cast<int>(stages.size()) < i + 1) stages.resize(static_cast<std::size_t>(i) + 1);
    return stages[static_cast<std::size_t>(i)];
}

bool Stage(int i) {
    return i >= 0 && i < kStageCount;
}

void SetHalf(std::uint32_t& word, bool high, int value) {
    const auto v = static_cast<std::uint32_t>(value) & 0xFFFF;
    word = high ? (word & 0xFFFF) | v << 16 : (word & 0xFFFF0000u) | v;
}

}  // namespace

bool MousePageHandlers::Handle(CTarnisMouseDevice& mouse, skin::TNotifyUI& msg) {
    if (!msg.pSender) return false;
    const std::string name = msg.pSender->GetName();
    const std::string_view type = msg.sType;
    if (type == n::kSelectChanged) {
        auto* option = dynamic_cast<skin::COptionUI*>(msg.pSender);
        const bool on = option && option->IsSelected();
        if (const int i = NumberAfter(name, "DPI_enable_check_"); Stage(i)) {
            EnableStage(mouse, i, on);
        } else if (const int s = NumberAfter(name, "DPI_select_check_"); Stage(s)) {
            if (on) SelectStage(mouse, s);
        } else if (name.starts_with("polling_rate_option_")) {
            if (on) SelectPollingRate(mouse, NumberAfter(name, "polling_rate_option_"));
        } else if (name.starts_with("mouse_device_seting_option_")) {
            if (on) mouse.ShowSubPage(NumberAfter(name, "mouse_device_seting_option_"));
        } else if (name == "pointer_precision_check") {
            SetHalf(mouse.Words()[1], false, on);
            mouse.StoreWords();
        } else if (name == "scrolls_page_check") {
            SetHalf(mouse.Words()[1], true, on);
            if (auto* slider = mouse.Control<skin::CSliderUI>("scroll_speed_slider"))
                SetHalf(mouse.Words()[2], false, slider->GetValue());
            mouse.StoreWords();
        } else {
            return false;
        }
        return true;
    }
    if (type == n::kValueChanged || type == n::kMoveValueChanged) {
        auto* slider = dynamic_cast<skin::CSliderUI*>(msg.pSender);
        return slider && HandleSlider(mouse, name, slider->GetValue(), type == n::kValueChanged);
    }
    if (type == n::kKillFocus) {
        if (const int i = NumberAfter(name, "DPI_edit_"); Stage(i)) {
            SetStagePosition(mouse, i, mouse.PositionOf(NumberIn(msg.pSender->GetText())));
            return true;
        }
        if (const int i = NumberAfter(name, "kuvex_DPI_edit_"); i >= 0) {
            const int value = std::clamp(NumberIn(msg.pSender->GetText()), kKuvexMin, kKuvexMax);
            msg.pSender->SetText(std::to_string(value));
            if (auto* slider = mouse.Control<skin::CSliderUI>(Indexed("kuvex_DPI_slider_", i)))
                slider->SetValue(value);
            return true;
        }
        return name.starts_with("kuvex_DPI_slider_");
    }
    if (type == n::kClick) {
        if (const int i = NumberAfter(name, "DPI_color_option_"); Stage(i)) {
            ChooseColour(mouse, i);
            return true;
        }
        if (const int i = NumberAfter(name, "windowdeviceset_"); i >= 0) {
            // Only the keyboard (0) and mouse (1) pages exist.
            if ((i == 0 || i == 1) && services_.systemSettings &&
                !services_.systemSettings->Open(static_cast<SystemPage>(i)) && services_.tell)
                services_.tell("mouse_system_settings_failed_text");
            return true;
        }
    }
    return false;
}

bool MousePageHandlers::HandleSlider(CTarnisMouseDevice& mouse, std::string_view name, int value,
                                     bool released) {
    if (const int i = NumberAfter(name, "DPI_slider_"); Stage(i)) {
        if (auto* edit = mouse.Control<skin::CEditUI>(Indexed("DPI_edit_", i)))
            edit->SetText(std::to_string(mouse.DpiOf(value)));
        if (released) SetStagePosition(mouse, i, value);
        return true;
    }
    if (const int i = NumberAfter(name, "kuvex_DPI_slider_"); i >= 0) {
        if (auto* edit = mouse.Control<skin::CEditUI>(Indexed("kuvex_DPI_edit_", i)))
            edit->SetText(std::to_string(value));
        return true;
    }
    if (!released) return false;
    storage::MouseSystemWords& words = mouse.Words();
    if (name == "pointer_speed_slider") {
        SetHalf(words[0], true, value);
    } else if (name == "double_click_slider") {
        SetHalf(words[0], false, value);
    } else if (name == "scroll_speed_slider") {
        SetHalf(words[2], false, value);
        SetHalf(words[1], true, 0);
        if (auto* check = mouse.Control<skin::CCheckBoxUI>("scrolls_page_check"))
            check->SetCheck(false, false);
    } else {
        return false;
    }
    mouse.StoreWords();
    return true;
}

void MousePageHandlers::EnableStage(CTarnisMouseDevice& mouse, int i, bool on) {
    StageOf(mouse, i).active = on ? 1 : 0;
    mouse.StoreStages();
    mouse.RefreshLightPanel();  // the enable rule
    Write(mouse);
}

void MousePageHandlers::SelectStage(CTarnisMouseDevice& mouse, int i) {
    mouse.SetActiveStage(i);
    for (int s = 0; s < kStageCount; ++s)
        if (auto* slider = mouse.Control<skin::CSliderUI>(Indexed("DPI_slider_", s)))
            StageOf(mouse, s).dpiX = static_cast<std::uint16_t>(slider->GetValue());
    mouse.StoreStages();
    mouse.RefreshLightPanel();
    Write(mouse);
}

void MousePageHandlers::SetStagePosition(CTarnisMouseDevice& mouse, int i, int position) {
    position = std::clamp(position, 0, std::max(mouse.Info().highestPosition, 0));
    if (auto* slider = mouse.Control<skin::CSliderUI>(Indexed("DPI_slider_", i)))
        slider->SetValue(position);
    if (auto* edit = mouse.Control<skin::CEditUI>(Indexed("DPI_edit_", i)))
        edit->SetText(std::to_string(mouse.DpiOf(position)));
    StageOf(mouse, i).dpiX = static_cast<std::uint16_t>(position);
    mouse.StoreStages();
    Write(mouse);
}

void MousePageHandlers::ChooseColour(CTarnisMouseDevice& mouse, int i) {
    if (!services_.chooseColour) return;
    storage::DpiStageRecord& stage = StageOf(mouse, i);
    const std::uint32_t current = 0xFF000000u | static_cast<std::uint32_t>(stage.red) << 16 |
                                  static_cast<std::uint32_t>(stage.green) << 8 | stage.blue;
    const std::optional<std::uint32_t> chosen = services_.chooseColour(current);
    if (!chosen) return;
    // The dialog may have changed the stage list: the stage is looked up again.
    storage::DpiStageRecord& after = StageOf(mouse, i);
    after.red = static_cast<std::uint8_t>(*chosen >> 16);
    after.green = static_cast<std::uint8_t>(*chosen >> 8);
    after.blue = static_cast<std::uint8_t>(*chosen);
    if (auto* option = mouse.Control<skin::CControlUI>(Indexed("DPI_color_option_", i)))
        option->SetBkColor(0xFF000000u | (*chosen & 0xFFFFFF));
    mouse.StoreStages();
    Write(mouse);
}

void MousePageHandlers::SelectPollingRate(CTarnisMouseDevice& mouse, int i) {
    if (i < 0 || i >= kPollingRates) i = 0;
    if (auto* option = mouse.Control<skin::COptionUI>(Indexed("polling_rate_option_", i)))
        option->Selected(true, false);
    SetHalf(mouse.Words()[2], true, i);
    mouse.StoreWords();
    Write(mouse);
}

void MousePageHandlers::Write(CTarnisMouseDevice& mouse) {
    // Unplugged, the profile keeps the change and the mouse gets it with the next profile write.
    if (!mouse.CommandChannel().IsOpen()) return;
    if (mouse.WritePageSettings() != 1 && services_.tell) services_.tell(kWriteFailedText);
}

void MousePageHandlers::ShowLinks(CTarnisMouseDevice& mouse) const {
    for (int i = 0; i < 2; ++i) {
        auto* link = mouse.Control<skin::CControlUI>(Indexed("windowdeviceset_", i));
        if (link)
            link->SetVisible(services_.systemSettings &&
                             services_.systemSettings->Available(static_cast<SystemPage>(i)));
    }
}

}  // namespace korvan::devices::mouse
