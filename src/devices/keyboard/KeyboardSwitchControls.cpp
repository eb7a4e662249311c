#include "devices/keyboard/KeyboardSwitchControls.h"

#include <charconv>
#include <string>

#include "skin/Edit.h"
#include "skin/Labels.h"
#include "skin/ResourceManager.h"
#include "skin/Slider.h"

namespace korvan::devices::keyboard {
namespace {

constexpr int kOptionCount = 4;
constexpr int kDelayStepMs = 250;

// The number after `prefix` when it is an option index 0-3, else -1.
int OptionAfter(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return -1;
    int value = -1;
    const char* last = name.data() + name.size();
    const auto [end, error] = std::from_chars(name.data() + prefix.size(), last, value);
    return error == std::errc() && end == last && value >= 0 && value < kOptionCount ? value : -1;
}

// Option indices outside 0-3 show as 0.
int ShownIndex(int value) {
    return value >= 0 && value < kOptionCount ? value : 0;
}

std::string Text(std::string_view key) {
    return skin::CResourceManager::GetInstance().Translate(key).value_or("");
}

}  // namespace

void KeyboardSwitchControls::Show(const SystemStages& stages) const {
    const auto select = [this](const std::string& name, bool on) {
        if (auto* option = Find<skin::COptionUI>(name)) option->Selected(on, false);
    };
    select("winlockflag_option", stages.winFlag != 0);
    select("wflag_option", stages.wFlag != 0);
    select("6flag_option", stages.key6Flag != 0);
    if (auto* slider = Find<skin::CSliderUI>("repeat_rate_slider")) slider->SetValue(stages.repeat);
    const int delay = ShownIndex(stages.repeatDelay);
    const int rate = ShownIndex(stages.pollingRate);
    for (int i = 0; i < kOptionCount; ++i) {
        select("repeat_delay_check_" + std::to_string(i), i == delay);
        select("polling_rate_option_" + std::to_string(i), i == rate);
    }
    if (auto* field = Find<skin::CEditUI>("repeat_input_richedit")) {
        field->SetText("");
        field->SetToolTip(Text("Repeat_input_text"));
    }
    ShowRepeatDelay(delay);
}

void KeyboardSwitchControls::ShowRepeatDelay(int delay) const {
    if (auto* label = Find<skin::CLabelUI>("repeat_delay_time_label1"))
        label->SetText(Text("Repeat_Delay_Time") +
                       std::to_string(kDelayStepMs * delay + kDelayStepMs) + "ms");
}

SwitchEffect KeyboardSwitchControls::Apply(const skin::TNotifyUI& msg, SystemStages& stages) const {
    if (!msg.pSender) return SwitchEffect::None;
    const std::string& name = msg.pSender->GetName();
    if (msg.sType == skin::notify::kValueChanged) {
        auto* slider = dynamic_cast<skin::CSliderUI*>(msg.pSender);
        if (!slider || name != "repeat_rate_slider") return SwitchEffect::None;
        stages.repeat = static_cast<std::uint16_t>(slider->GetValue());
        return SwitchEffect::Store;
    }
    auto* option = dynamic_cast<skin::COptionUI*>(msg.pSender);
    if (!option || msg.sType != skin::notify::kSelectChanged) return SwitchEffect::None;
    const bool on = option->IsSelected();
    if (const int rate = OptionAfter(name, "polling_rate_option_"); rate >= 0) {
        // The option that lost the selection says nothing.
        if (!on) return SwitchEffect::None;
        stages.pollingRate = static_cast<std::uint16_t>(rate);
    } else if (name == "winlockflag_option") {
        stages.winFlag = on;
    } else if (name == "wflag_option") {
        stages.wFlag = on;
    } else if (name == "6flag_option") {
        stages.key6Flag = on;
    } else if (const int delay = OptionAfter(name, "repeat_delay_check_"); delay >= 0) {
        if (!on) return SwitchEffect::None;
        stages.repeatDelay = static_cast<std::uint16_t>(delay);
        ShowRepeatDelay(delay);
        return SwitchEffect::Store;
    } else {
        return SwitchEffect::None;
    }
    return SwitchEffect::StoreAndWrite;
}

}  // namespace korvan::devices::keyboard
