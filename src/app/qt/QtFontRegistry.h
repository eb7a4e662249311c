#pragma once
// QtFontRegistry: the private font seam on Qt's font database. Fonts added here are known to
// this process only and disappear with it.
#include "app/PrivateFonts.h"

namespace korvan::app {

class QtFontRegistry final : public IFontRegistry {
  public:
    int AddFont(const std::vector<char>& content) override;
    void RemoveFont(int handle) override;
};

}  // namespace korvan::app
