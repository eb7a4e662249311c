#include "app/StatusLine.h"

#include <string>

#include "skin/PaintManager.h"

namespace korvan::app {
namespace {

constexpr std::string_view kRestingKey = "footer_text";

}  // namespace

StatusLine::~StatusLine() {
    StopTimer();
}

void StatusLine::Show(std::string_view textKey) {
    skin::CControlUI* label = window_.FindControl(kLabel);
    if (!label) return;
    label->SetTextKey(std::string(textKey));
    StopTimer();
    if (skin::IMessageLoop* loop = skin::CPaintManagerUI::GetMessageLoop())
        timer_ = loop->SetTimer(kShownMs, [this] { Restore(); });
}

void StatusLine::Restore() {
    StopTimer();
    if (skin::CControlUI* label = window_.FindControl(kLabel))
        label->SetTextKey(std::string(kRestingKey));
}

void StatusLine::StopTimer() {
    if (!timer_) return;
    if (skin::IMessageLoop* loop = skin::CPaintManagerUI::GetMessageLoop())
        loop->KillTimer(*timer_);
    timer_.reset();
}

}  // namespace korvan::app
