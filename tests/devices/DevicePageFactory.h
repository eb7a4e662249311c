#pragma once
// Builds device pages in tests as the main window does: the device classes from the registry,
// the panels' sub-layouts from their files, every other custom control from the factory.
#include <memory>
#include <string_view>

#include "devices/DeviceKinds.h"
#include "devices/PageControls.h"
#include "panels/PanelNames.h"
#include "skin/ControlFactory.h"
#include "skin/DialogBuilder.h"
#include "skin/PaintManager.h"

namespace korvan::test {

class DevicePageFactory : public skin::IDialogBuilderCallback {
  public:
    explicit DevicePageFactory(devices::DeviceContext context,
                               skin::CPaintManagerUI* manager = nullptr)
        : registry_(std::move(context)), manager_(manager) {
        devices::RegisterPageControls(skin::CControlFactory::GetInstance());
    }

    std::unique_ptr<skin::CControlUI> CreateControl(std::string_view name) override {
        if (auto device = registry_.Create(name)) return device;
        if (const auto layout = panels::SubLayoutFile(name))
            return skin::CDialogBuilder().Create(*layout, this, manager_);
        return nullptr;
    }

  private:
    devices::DeviceRegistry registry_;
    skin::CPaintManagerUI* manager_;
};

}  // namespace korvan::test
