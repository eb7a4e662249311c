#include "app/UserPrompts.h"

#include "app/MsgWnd.h"
#include "skin/ResourceManager.h"

namespace korvan::app {

bool MsgWndPrompts::Confirm(std::string_view textKey) {
    return ShowMessageBox(owner_, MsgText(), MsgText(std::string(textKey)), MsgMode::Confirm) == 1;
}

void MsgWndPrompts::Tell(std::string_view textKey) {
    ShowMessageBox(owner_, MsgText(), MsgText(std::string(textKey)), MsgMode::Notice);
}

void MsgWndPrompts::TellText(std::string text) {
    ShowMessageBox(owner_, MsgText(), MsgText::Plain(std::move(text)), MsgMode::Notice);
}

std::string FormatCount(std::string_view textKey, long long count) {
    std::string text =
        skin::CResourceManager::GetInstance().Translate(textKey).value_or(std::string(textKey));
    const std::string number = std::to_string(count);
    if (const auto at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, number);
    else
        text += " " + number;
    return text;
}

}  // namespace korvan::app
