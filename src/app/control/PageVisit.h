#pragma once
// A device page opened on the function tab a command works on; the tab shown before comes back
// when the command ends.
#include <string_view>
#include <utility>

#include "app/control/PageDriver.h"
#include "skin/Labels.h"

namespace korvan::app::control {

inline constexpr std::string_view kFunctionTabs[] = {"deng_Op_tab", "key_Op_tab", "macro_Op_tab",
                                                     "system_Op_tab"};

class PageVisit {
  public:
    explicit PageVisit(skin::CControlUI& page) : driver_(page) {
        for (const std::string_view tab : kFunctionTabs)
            if (auto* option = driver_.Find<skin::COptionUI>(tab); option && option->IsSelected())
                previous_ = tab;
    }
    bool Open(std::string_view tab) { return driver_.Check(tab, true); }
    void Close() {
        if (!previous_.empty()) driver_.Check(std::exchange(previous_, {}), true);
    }
    PageDriver& Driver() { return driver_; }

  private:
    PageDriver driver_;
    std::string_view previous_;
};

}  // namespace korvan::app::control
