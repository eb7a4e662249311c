#pragma once
// StatusLine: a success said in the main window's footer for a few seconds, in place of the
// footer's own text. It never takes the focus or waits for a click as a message box does.
#include <optional>
#include <string_view>

#include "skin/MessageLoop.h"

namespace korvan::skin {
class CPaintManagerUI;
}

namespace korvan::app {

class StatusLine {
  public:
    static constexpr std::string_view kLabel = "footer_text";
    static constexpr std::uint32_t kShownMs = 5000;

    explicit StatusLine(const skin::CPaintManagerUI& window) : window_(window) {}
    ~StatusLine();
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    // Shows the text of `textKey` (translated, and again after a language switch); a later one
    // replaces it and starts the time again.
    void Show(std::string_view textKey);

  private:
    void Restore();
    void StopTimer();

    const skin::CPaintManagerUI& window_;
    std::optional<skin::TimerId> timer_;
};

}  // namespace korvan::app
