#include "app/DeviceSelector.h"

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/ControlRegistration.h"
#include "app/DevicePower.h"
#include "devices/DeviceKinds.h"
#include "platform/hid/VirtualHidBackend.h"
#include "skin/DialogBuilder.h"
#include "skin/Slider.h"

namespace korvan::app {
namespace {

constexpr const char* kWindow = R"(<VerticalLayout name="root">
  <Button name="device_select_prev"/>
  <HorizontalLayout name="device_select_layout"/>
  <Button name="device_select_next"/>
  <TabLayout name="device_power_switch"><Control name="device_power_none"/></TabLayout>
  <TabLayout name="device_switch"><Control name="No_device_Link"/></TabLayout>
</VerticalLayout>)";

class SelectorTest : public test::SkinPageTest {
  protected:
    void SetUp() override {
        Attach(kWindow);
        ASSERT_TRUE(selector.Bind());
        // Keyboard and mouse pages in the order they happen to be created; tabs sort by the
        // device table (mouse first).
        for (const auto product :
             {catalog::Product::Keyboard, catalog::Product::Mouse, catalog::Product::MousePad})
            Add(product);
    }

    void Add(catalog::Product product) {
        const catalog::ProductFacts& facts = catalog::Facts(product);
        auto page = registry.Create(*devices::DeviceRegistry::ElementName(product));
        std::unique_ptr<skin::CControlUI> power;
        if (facts.batteryView) {
            skin::CDialogBuilder builder;
            power = builder.Create("XML/CustomControlXML/MpDevicePower.xml", nullptr, &pm);
        }
        skin::CDialogBuilder builder;
        auto built = builder.Create("XML/CustomControlXML/DeviceOption.xml", nullptr, &pm);
        ASSERT_NE(dynamic_cast<CDeviceOptionUI*>(built.get()), nullptr) << builder.GetLastError();
        std::unique_ptr<CDeviceOptionUI> tab(static_cast<CDeviceOptionUI*>(built.release()));
        CDeviceOptionUI* added = selector.AddDevice(std::move(page), std::move(power),
                                                    std::move(tab), facts.deviceIndex);
        ASSERT_NE(added, nullptr);
        added->SetKindCode(static_cast<int>(facts.kind));
        tabs[product] = added;
    }

    bool NoticeShown() { return pm.FindControl("No_device_Link")->IsVisibleFlag(); }
    int Page() {
        return static_cast<skin::CTabLayoutUI*>(pm.FindControl("device_switch"))->GetCurSel();
    }

    std::vector<bool> severalVisible;
    int losses = 0;
    DeviceSelector selector{
        pm, SelectorHooks{[this](bool several) { severalVisible.push_back(several); },
                          [this] { ++losses; }}};
    devices::DeviceRegistry registry{
        devices::DeviceContext{std::make_shared<platform::VirtualHidBackend>(), nullptr}};
    std::map<catalog::Product, CDeviceOptionUI*> tabs;
};

TEST_F(SelectorTest, TabsFollowTheDeviceTableAndStartHidden) {
    const auto all = selector.Tabs();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], tabs[catalog::Product::Mouse]);
    EXPECT_EQ(all[1], tabs[catalog::Product::Keyboard]);
    EXPECT_EQ(all[2], tabs[catalog::Product::MousePad]);
    EXPECT_EQ(selector.VisibleCount(), 0);
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(selector.SelectedDevice(), nullptr);
    EXPECT_EQ(tabs[catalog::Product::Keyboard]->SelectOption()->GetNormalImage(),
              "file='common/device_ico/kb_device_normal.png'");
}

TEST_F(SelectorTest, ShowingSelectsPagesAndPowerViewsAndHidesTheNotice) {
    CDeviceOptionUI& keyboard = *tabs[catalog::Product::Keyboard];
    selector.ShowTab(keyboard, true, true);
    EXPECT_FALSE(NoticeShown());
    EXPECT_EQ(selector.SelectedDevice(), keyboard.Device());
    EXPECT_EQ(Page(), keyboard.PagePosition());
    EXPECT_TRUE(pm.FindControl("device_power_switch")->IsVisibleFlag());

    // The mouse pad has no power card: the power container hides while it is selected.
    CDeviceOptionUI& pad = *tabs[catalog::Product::MousePad];
    selector.ShowTab(pad, true, true);
    EXPECT_FALSE(keyboard.IsSelected());
    EXPECT_EQ(selector.SelectedTab(), &pad);
    EXPECT_FALSE(pm.FindControl("device_power_switch")->IsVisibleFlag());
    EXPECT_EQ(severalVisible.back(), true);
}

TEST_F(SelectorTest, PreviousAndNextSkipHiddenTabsAndStopAtTheEnds) {
    CDeviceOptionUI& mouse = *tabs[catalog::Product::Mouse];
    CDeviceOptionUI& pad = *tabs[catalog::Product::MousePad];
    selector.ShowTab(mouse, true, true);
    EXPECT_FALSE(pm.FindControl("device_select_next")->IsVisibleFlag());  // nowhere to go
    selector.ShowTab(pad, true, false);  // the keyboard between them stays hidden
    EXPECT_TRUE(pm.FindControl("device_select_next")->IsVisibleFlag());
    selector.SelectNext();
    EXPECT_EQ(selector.SelectedTab(), &pad);
    selector.SelectNext();
    EXPECT_EQ(selector.SelectedTab(), &pad);
    selector.SelectPrevious();
    EXPECT_EQ(selector.SelectedTab(), &mouse);
    selector.SelectPrevious();
    EXPECT_EQ(selector.SelectedTab(), &mouse);
}

TEST_F(SelectorTest, LosingTheSelectedTabSelectsAnotherAfterClosingWhatDependsOnIt) {
    CDeviceOptionUI& mouse = *tabs[catalog::Product::Mouse];
    CDeviceOptionUI& keyboard = *tabs[catalog::Product::Keyboard];
    selector.ShowTab(mouse, true, false);
    selector.ShowTab(keyboard, true, true);
    selector.HideLostTab(keyboard);
    EXPECT_EQ(losses, 1);
    EXPECT_FALSE(keyboard.IsShown());
    EXPECT_EQ(selector.SelectedTab(), &mouse);
    selector.HideLostTab(mouse);
    EXPECT_EQ(losses, 2);
    EXPECT_EQ(selector.SelectedTab(), nullptr);
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(Page(), 0);
    selector.HideLostTab(mouse);  // already gone: nothing happens
    EXPECT_EQ(losses, 2);
}

TEST_F(SelectorTest, ASingleMarkedTabLosesItsSynchronisedMark) {
    CDeviceOptionUI& mouse = *tabs[catalog::Product::Mouse];
    CDeviceOptionUI& keyboard = *tabs[catalog::Product::Keyboard];
    selector.ShowTab(mouse, true, true);
    selector.ShowTab(keyboard, true, false);
    mouse.SetSyncMarked(true);
    keyboard.SetSyncMarked(true);
    EXPECT_EQ(mouse.SelectOption()->GetNormalImage(),
              "file='common/device_ico/ms_device_synchro_normal.png'");
    selector.Select(keyboard);  // two marked: the marks stay
    EXPECT_TRUE(mouse.IsSyncMarked());
    selector.HideLostTab(mouse);  // one left marked: every mark goes
    EXPECT_FALSE(keyboard.IsSyncMarked());
    EXPECT_EQ(severalVisible.back(), false);
}

TEST(TabPictures, KindCodesPickTheirPictures) {
    struct Case {
        int code, variant;
        std::string_view prefix;
    };
    for (const Case c :
         {Case{1, 0, "kb_"}, Case{2, 0, "ms_"}, Case{3, 1, "soft_mp_"}, Case{3, 0, "hard_mp_"},
          Case{4, 0, "hd_"}, Case{7, 0, "hd_"}, Case{5, 0, "hub_"}, Case{9, 0, "unknow_"}}) {
        EXPECT_EQ(TabPictureFor(c.code, c.variant).prefix, c.prefix) << c.code;
    }
    EXPECT_EQ(TabPictureFor(3, 1).tooltip, "soft_mp_device_name_text");
}

class PowerCardTest : public SelectorTest {
  protected:
    CMpDevicePowerUI* Card(int position) {
        auto* views = static_cast<skin::CTabLayoutUI*>(pm.FindControl("device_power_switch"));
        return dynamic_cast<CMpDevicePowerUI*>(views->GetItemAt(position));
    }
    skin::CControlUI* Part(CMpDevicePowerUI* card, std::string_view name) {
        return pm.FindSubControlByName(card, name);
    }
};

TEST_F(PowerCardTest, ShowsLevelChargeStateAndRoute) {
    CMpDevicePowerUI* card = Card(tabs[catalog::Product::Keyboard]->PowerPosition());
    ASSERT_NE(card, nullptr);
    card->SetKindCode(1);
    const std::uint8_t charging[6] = {64, 1, 0, 1, 0, 0};
    card->SetPowerStatus(charging);
    EXPECT_EQ(Part(card, "device_power_value")->GetText(), "64%");
    auto* gauge = static_cast<skin::CProgressUI*>(Part(card, "device_Power_progress"));
    EXPECT_EQ(gauge->GetValue(), 36);
    EXPECT_FALSE(gauge->IsVisibleFlag());  // charging through the receiver
    EXPECT_TRUE(Part(card, "device_wuxian_logo")->IsVisibleFlag());
    EXPECT_EQ(Part(card, "device_power_status")->GetBkImage(), "file='power/powering.png'");
    const std::uint8_t onBattery[6] = {80, 2, 0, 0, 0, 0};
    card->SetPowerStatus(onBattery);
    EXPECT_TRUE(gauge->IsVisibleFlag());
    EXPECT_FALSE(Part(card, "device_wuxian_logo")->IsVisibleFlag());
    EXPECT_EQ(Part(card, "device_power_status")->GetBkImage(), "file='power/power.png'");
    const std::uint8_t unknownState[6] = {80, 9, 0, 0, 0, 0};
    card->SetPowerStatus(unknownState);
    EXPECT_EQ(Part(card, "device_power_status")->GetBkImage(), "file='power/power.png'");
}

// A percentage above 100 is no battery level: it shows as unknown, never as the number.
TEST_F(PowerCardTest, APercentageAboveAHundredShowsAsUnknown) {
    CMpDevicePowerUI* card = Card(tabs[catalog::Product::Keyboard]->PowerPosition());
    ASSERT_NE(card, nullptr);
    card->SetKindCode(1);
    auto* gauge = static_cast<skin::CProgressUI*>(Part(card, "device_Power_progress"));
    struct Case {
        std::uint8_t raw;
        std::string text;
        bool gauge;
    };
    for (const Case& c : {Case{100, "100%", true}, Case{0, "0%", true}, Case{101, "--%", false},
                          Case{255, "--%", false}}) {
        SCOPED_TRACE(static_cast<int>(c.raw));
        const std::uint8_t status[6] = {c.raw, 2, 0, 0, 0, 0};
        card->SetPowerStatus(status);
        EXPECT_EQ(Part(card, "device_power_value")->GetText(), c.text);
        EXPECT_EQ(gauge->IsVisibleFlag(), c.gauge);
    }
}

TEST_F(PowerCardTest, APadCardShowsThePhoneOnIt) {
    CMpDevicePowerUI* card = Card(tabs[catalog::Product::Mouse]->PowerPosition());
    card->SetKindCode(3);
    for (const auto& [code, name] : std::vector<std::pair<std::uint8_t, std::string>>{
             {1, "Phone_type_iphone"}, {3, "Phone_type_other"}, {0, "Phone_type_no_device"}}) {
        const std::uint8_t status[6] = {50, 0, 0, 0, 0, code};
        card->SetPowerStatus(status);
        EXPECT_EQ(Part(card, "device_phone_type")->GetToolTip(), name);
        EXPECT_EQ(Part(card, "device_phone_type")->GetBkImage(), "file='power/" + name + ".png'");
    }
}

}  // namespace
}  // namespace korvan::app
