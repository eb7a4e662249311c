#pragma once
// The panels' questions and notices as message boxes over the main window; successes in its
// footer.
#include "app/StatusLine.h"
#include "panels/UserPrompts.h"
#include "skin/PaintManager.h"

namespace korvan::app {

class MsgWndPrompts final : public panels::IUserPrompts {
  public:
    explicit MsgWndPrompts(const skin::CPaintManagerUI& owner) : owner_(owner), status_(owner) {}
    bool Confirm(std::string_view textKey) override;
    void Tell(std::string_view textKey) override;
    void TellText(std::string text) override;
    void Report(std::string_view textKey) override { status_.Show(textKey); }

  private:
    const skin::CPaintManagerUI& owner_;
    StatusLine status_;
};

// A language text used as a format with one integer: its first "%d" becomes the number. The
// text comes from a file, so it is never handed to printf.
std::string FormatCount(std::string_view textKey, long long count);

}  // namespace korvan::app
