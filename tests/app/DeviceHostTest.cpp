#include "app/DeviceHost.h"

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/ControlRegistration.h"
#include "platform/DebugLog.h"
#include "platform/hid/VirtualHidBackend.h"

namespace korvan::app {
namespace {

constexpr const char* kWindow = R"(<VerticalLayout name="root">
  <HorizontalLayout name="device_select_layout"/>
  <TabLayout name="device_power_switch"><Control name="device_power_none"/></TabLayout>
  <TabLayout name="device_switch">
    <VerticalLayout name="No_device_Link">
      <Label name="nodevice_title" text="nodevice_title_text"/>
      <Text name="nodevice_text" text="nodevice_text"/>
    </VerticalLayout>
  </TabLayout>
</VerticalLayout>)";

// The main window's part as the builder callback: device elements come from the host.
class HostCallback : public skin::IDialogBuilderCallback {
  public:
    std::unique_ptr<skin::CControlUI> CreateControl(std::string_view name) override {
        // The keyboard page holds the key assignment panel's sub-layout.
        if (name == "KeySetControlUI")
            return skin::CDialogBuilder().Create("XML/CustomControlXML/KeySetControl.xml", this,
                                                 nullptr);
        return host ? host->CreateControl(name) : nullptr;
    }
    DeviceHost* host = nullptr;
};

class DeviceHostTest : public test::SkinPageTest {
  protected:
    void SetUp() override {
        Attach(kWindow);
        callback.host = &host;
    }

    HostCallback callback;
    std::shared_ptr<platform::VirtualHidBackend> backend =
        std::make_shared<platform::VirtualHidBackend>();
    DeviceHost host{pm, callback, devices::DeviceContext{backend, nullptr}, SelectorHooks{}};
};

TEST_F(DeviceHostTest, StartsWithTheMouseKeyboardAndPadHiddenAndStopsCleanly) {
    platform::ScopedDebugCapture debug;
    host.Start(0, 0);
    const auto tabs = host.Selector().Tabs();
    ASSERT_EQ(tabs.size(), 3u);
    for (CDeviceOptionUI* tab : tabs) EXPECT_FALSE(tab->IsShown());
    EXPECT_NE(host.Device(catalog::Product::Keyboard), nullptr);
    EXPECT_EQ(host.Device(catalog::Product::Headset), nullptr);  // made when it appears
    host.Stop();
    EXPECT_TRUE(debug.Contains("抓取设备线程设定退出"));
}

TEST_F(DeviceHostTest, ARefusedInterfaceSaysSoInsteadOfNoDevice) {
    host.Start(0, 0);
    EXPECT_TRUE(host.HandleMessage(devicelink::kMsgInterfaceRefused, 0x320F5055, 0));
    EXPECT_EQ(pm.FindControl("nodevice_title")->GetTextKey(), "access_denied_title");
    EXPECT_EQ(pm.FindControl("nodevice_text")->GetTextKey(), "access_denied_text");
    EXPECT_TRUE(pm.FindControl("nodevice_text")->IsTextKey());
    host.Stop();
}

}  // namespace
}  // namespace korvan::app
