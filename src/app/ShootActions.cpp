#include "app/ShootActions.h"

#include "app/ProfileActions.h"
#include "devices/DeviceBase.h"
#include "panels/PanelNames.h"
#include "panels/ShootControl.h"
#include "platform/DebugLog.h"
#include "skin/BusyIndicator.h"
#include "skin/PaintManager.h"

namespace korvan::app {
namespace {

namespace n = skin::notify;

bool Starts(std::string_view name, std::string_view prefix) {
    return name.starts_with(prefix);
}

}  // namespace

void ShootActions::Handle(devices::CTarnisUSBDevice& device, skin::TNotifyUI& msg, int index) {
    // Only the mouse has a recoil page.
    if (device.Product() != catalog::Product::Mouse || !msg.pSender || !device.GetManager()) return;
    auto* page = dynamic_cast<panels::CShootControlUI*>(
        device.GetManager()->FindSubControlByName(&device, panels::kShootPanel));
    if (!page) return;
    const std::string& name = msg.pSender->GetName();
    if (msg.sType == n::kSelectChanged) {
        if (Starts(name, "shoot_gun_op_")) {
            page->SelectGun(index);
            page->ShowBullet();
        } else if (Starts(name, "bullet_op_")) {
            page->SelectBullet(index);
        } else if (name == "bullet_x_check" || name == "bullet_y_check") {
            if (name == "bullet_x_check")
                page->ShowXDirection();
            else
                page->ShowYDirection();
            // The direction is part of the bullet: kept like the edits are.
            page->SaveBullet();
        }
    } else if (msg.sType == n::kKillFocus) {
        if (!page->SaveBullet()) prompts_->Tell("message_shoot_write_failed_text");
    } else if (msg.sType == n::kClick) {
        if (name == "bullet_selected_prev") {
            page->PreviousBullet();
        } else if (name == "bullet_selected_next") {
            page->NextBullet();
        } else if (name == "shootdate_reset_btn") {
            if (!page->ResetGun(page->Gun())) prompts_->Tell("message_shoot_write_failed_text");
        } else if (name == "shootdate_import_btn" && dialogs_) {
            const auto path = dialogs_->ChooseOpen(DialogTitle("shoot_import_title"), kFilter);
            if (!path || path->empty()) return;
            if (const storage::StoreResult imported = page->ImportGun(*path); !imported) {
                platform::DebugOutput("app: recoil import refused: " + imported.Reason());
                prompts_->Tell("message_shoot_import_refused_text");
            }
        } else if (name == "shootdate_export_btn" && dialogs_) {
            const auto path = dialogs_->ChooseSave(DialogTitle("shoot_export_title"), kFilter,
                                                   storage::RecoilData::FileName(page->Gun()));
            if (!path || path->empty()) return;
            if (!page->ExportGun(*path)) prompts_->Tell("message_shoot_export_failed_text");
        } else if (name == "shootdate_save_btn") {
            Upload(device, *msg.pSender);
        }
    }
}

void ShootActions::Upload(devices::CTarnisUSBDevice& device, skin::CControlUI& button) {
    button.SetEnabled(false);
    auto* busy = dynamic_cast<skin::CBusyIndicatorUI*>(
        device.GetManager()->FindSubControlByName(&device, "shoot_busy"));
    if (busy) {
        busy->SetVisible(true);
        busy->Start();
    }
    auto run = [this, &device, &button, busy] {
        const int result = device.WriteShootData();
        button.SetEnabled(true);
        if (busy) {
            busy->Stop();
            busy->SetVisible(false);
        }
        platform::DebugOutputF("app: recoil tables written (%d)", result);
        if (result != devicelink::kResultSuccess)
            prompts_->Tell("message_shoot_device_failed_text");
    };
    if (skin::IMessageLoop* loop = skin::CPaintManagerUI::GetMessageLoop())
        loop->Post(std::move(run));
    else
        run();
}

}  // namespace korvan::app
