#include "panels/PanelNames.h"

#include <gtest/gtest.h>

namespace korvan::panels {
namespace {

using catalog::Product;

TEST(PanelNamesTest, EachKindCarriesItsPanels) {
    EXPECT_TRUE(PageHasPanel(Product::Keyboard, kMacroPanel));
    EXPECT_FALSE(PageHasPanel(Product::Keyboard, kShootPanel));
    EXPECT_TRUE(PageHasPanel(Product::Mouse, kShootPanel));
    EXPECT_FALSE(PageHasPanel(Product::MousePad, kKeySetPanel));
    EXPECT_TRUE(PageHasPanel(Product::Headset, kVoicePanel));
    EXPECT_FALSE(PageHasPanel(Product::Headset, "NoSuchItem"));
}

}  // namespace
}  // namespace korvan::panels
