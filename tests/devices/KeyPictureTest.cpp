// The keyboard picture: every key of the standard key table where it sits on a full-size
// keyboard, a light under each key and the key's name readable on whatever colour it is lit in.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "../skin/SkinTestSupport.h"
#include "devices/DeviceKeyButton.h"
#include "devices/LightPicture.h"
#include "devices/keyboard/KeyboardLayoutGrid.h"
#include "skin/DialogBuilder.h"

namespace korvan::devices {
namespace {

using keyboard::KeyboardLayout;
using keyboard::KeyPlace;

bool Overlap(const KeyPlace& a, const KeyPlace& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(KeyboardLayoutGrid, PlacesEveryNamedKeyOnceWithoutOverlaps) {
    std::vector<int> placed;
    std::vector<KeyPlace> always;
    for (const KeyPlace& place : KeyboardLayout()) {
        placed.push_back(place.key);
        EXPECT_GE(place.x, 0) << place.key;
        EXPECT_GE(place.y, 0) << place.key;
        EXPECT_LE(place.x + place.w, keyboard::kLayoutWidth) << place.key;
        EXPECT_LE(place.y + place.h, keyboard::kLayoutHeight) << place.key;
        if (!place.optional) always.push_back(place);
    }
    // Key indices 0-125 name keys; 104 is "none" and 126-169 match no key.
    std::vector<int> named;
    for (int key = 0; key <= 125; ++key)
        if (key != 104) named.push_back(key);
    EXPECT_EQ(placed, named);
    EXPECT_FALSE(keyboard::PlaceOf(104));
    EXPECT_FALSE(keyboard::PlaceOf(126));
    // A 105-key board with the game-mode, calculator and volume keys and M1-M5.
    EXPECT_EQ(always.size(), 115u);
    for (std::size_t i = 0; i < always.size(); ++i)
        for (std::size_t j = i + 1; j < always.size(); ++j)
            EXPECT_FALSE(Overlap(always[i], always[j])) << always[i].key << " " << always[j].key;
}

TEST(KeyboardLayoutGrid, TheMainRowsReadInKeyOrderFromLeftToRight) {
    // Key indices run along each row of the main block: ` 1 … Backspace, Tab Q … \, Caps A …
    // Enter, Shift Z … Shift.
    const struct { int first, last; } rows[] = {{21, 34}, {42, 55}, {63, 75}, {84, 95}};
    for (const auto& row : rows) {
        const auto first = keyboard::PlaceOf(row.first);
        ASSERT_TRUE(first);
        double right = -1;
        for (int key = row.first; key <= row.last; ++key) {
            const auto place = keyboard::PlaceOf(key);
            ASSERT_TRUE(place) << key;
            if (place->optional) continue;
            EXPECT_EQ(place->y, first->y) << key;
            EXPECT_DOUBLE_EQ(place->x, right < 0 ? first->x : right) << key;  // no gaps
            right = place->x + place->w;
        }
        EXPECT_DOUBLE_EQ(right, keyboard::PlaceOf(34)->x + keyboard::PlaceOf(34)->w)
            << "row of " << row.first << " ends where Backspace does";
    }
}

class PictureFactory : public skin::IDialogBuilderCallback {
  public:
    std::unique_ptr<skin::CControlUI> CreateControl(std::string_view name) override {
        if (name == CLightPictureUI::kClassName) return std::make_unique<CLightPictureUI>();
        return nullptr;
    }
};

class KeyPictureTest : public skin::test::SkinTest {
  protected:
    void SetUp() override {
        ASSERT_NE(Attach(R"(<HorizontalLayout>
          <LightPicture name="SelectPanel" shape="keyboard" cell="36"/></HorizontalLayout>)",
                         &factory),
                  nullptr);
    }
    PictureFactory factory;
};

TEST_F(KeyPictureTest, EachKeyHasALightAndANamedKeyButtonOverIt) {
    for (const KeyPlace& place : KeyboardLayout()) {
        auto* key = Find<CDeviceKeyButtonUI>("key_" + std::to_string(place.key));
        auto* light = Find<CDeviceKeyButtonUI>("light_" + std::to_string(place.key));
        ASSERT_TRUE(key && light) << place.key;
        EXPECT_EQ(key->GetText(), place.legend);
        EXPECT_EQ(key->IsVisible(), !place.optional) << place.key;
        EXPECT_EQ(light->IsVisible(), !place.optional) << place.key;
        // Clicks go to the key; its outline lies around the light in the gap between keys.
        EXPECT_FALSE(light->IsMouseEnabled());
        EXPECT_TRUE(key->IsMouseEnabled());
        const skin::Rect& k = key->GetGeometry().floatPos;
        const skin::Rect& l = light->GetGeometry().floatPos;
        EXPECT_TRUE(k.left < l.left && k.top < l.top && k.right > l.right && k.bottom > l.bottom)
            << place.key;
    }
    EXPECT_EQ(Find<CDeviceKeyButtonUI>("key_104"), nullptr);
    auto* picture = Find<CLightPictureUI>("SelectPanel");
    EXPECT_EQ(picture->GetFixedWidth(), 855);  // 23.75 keys of 36 pixels
    EXPECT_EQ(picture->GetFixedHeight(), 225);
}

TEST_F(KeyPictureTest, KeyNamesStayReadableOnTheirLightsColour) {
    auto* light = Find<CDeviceKeyButtonUI>("light_43");
    auto* key = Find<CDeviceKeyButtonUI>("key_43");
    const struct {
        effects::LedColour led;
        skin::Color text;
    } cases[] = {
        {{255, 255, 0, 255}, kKeyTextDark},                                   // bright yellow
        {{0, 0, 255, 255}, kKeyTextLight},                                    // deep blue
        {{255, 255, 255, 40}, kKeyTextLight},                                 // white, barely lit
        {{0, 255, 0, 255}, kKeyTextDark},     {{0, 0, 0, 0}, kKeyTextLight},  // off
    };
    for (const auto& c : cases) {
        light->SetLed(c.led);
        EXPECT_EQ(key->GetColors().text, c.text)
            << int(c.led.red) << "," << int(c.led.green) << "," << int(c.led.blue);
    }
}

TEST_F(KeyPictureTest, TheSelectedKeyIsOutlined) {
    auto* key = Find<CDeviceKeyButtonUI>("key_0");
    const skin::Color plain = key->GetColors().border;
    EXPECT_EQ(plain >> 24, 0u);  // no outline
    key->SetSelected(true);
    EXPECT_EQ(key->GetColors().border >> 24, 0xFFu);
    EXPECT_GT(key->GetColors().borderSize, 0);
    key->SetSelected(false);
    EXPECT_EQ(key->GetColors().border, plain);
}

}  // namespace
}  // namespace korvan::devices
