#include "panels/ShootControl.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "skin/Labels.h"
#include "skin/PaintManager.h"

namespace korvan::panels {
namespace {

using storage::StoreResult;

const char* XText(bool left) {
    return left ? "mouse_move_to_left_text" : "mouse_move_to_right_text";
}
const char* YText(bool up) {
    return up ? "mouse_move_to_up_text" : "mouse_move_to_down_text";
}

}  // namespace

bool CShootControlUI::IsClass(std::string_view className) const {
    return className == kClassName || CHorizontalLayoutUI::IsClass(className);
}

skin::CControlUI* CShootControlUI::Child(std::string_view name) const {
    skin::CPaintManagerUI* manager = GetManager();
    return manager ? manager->FindSubControlByName(const_cast<CShootControlUI*>(this), name)
                   : nullptr;
}

void CShootControlUI::InitShootPage() {
    bool all = true;
    for (int g = 0; g < kGunCount; ++g) {
        guns_[static_cast<std::size_t>(g)] =
            dynamic_cast<skin::COptionUI*>(Child("shoot_gun_op_" + std::to_string(g)));
        all = all && guns_[static_cast<std::size_t>(g)];
    }
    for (int b = 0; b < kBulletCount; ++b) {
        bullets_[static_cast<std::size_t>(b)] =
            dynamic_cast<skin::COptionUI*>(Child("bullet_op_" + std::to_string(b)));
        if (skin::COptionUI* option = bullets_[static_cast<std::size_t>(b)])
            option->SetText(std::to_string(b + 1));
        else
            all = false;
    }
    pictures_ = dynamic_cast<skin::CTabLayoutUI*>(Child("shoot_image_display_switch"));
    index_ = Child("bullet_select_index");
    xCheck_ = dynamic_cast<skin::COptionUI*>(Child("bullet_x_check"));
    yCheck_ = dynamic_cast<skin::COptionUI*>(Child("bullet_y_check"));
    xEdit_ = Child("bullet_x_eidt");
    yEdit_ = Child("bullet_y_eidt");
    delayEdit_ = Child("bullet_delay_eidt");
    for (std::string_view name : {"shootdate_import_btn", "shootdate_export_btn",
                                  "shootdate_save_btn", "shootdate_reset_btn", "bullet_edit_layout",
                                  "bullet_selected_prev", "bullet_selected_next"})
        all = all && Child(name);
    controlsFound_ =
        all && pictures_ && index_ && xCheck_ && yCheck_ && xEdit_ && yEdit_ && delayEdit_;
    data_.EnsureFiles();
}

void CShootControlUI::SelectGun(int n) {
    for (skin::COptionUI* option : guns_)
        if (option) option->Selected(false, false);
    gun_ = storage::RecoilData::ClampGun(n);
    if (skin::COptionUI* option = guns_[static_cast<std::size_t>(gun_)])
        option->Selected(true, false);
    if (pictures_) pictures_->SelectItem(gun_, false);
}

void CShootControlUI::SelectBullet(int n) {
    for (skin::COptionUI* option : bullets_)
        if (option) option->Selected(false, false);
    bullet_ = storage::RecoilData::ClampBullet(n);
    if (skin::COptionUI* option = bullets_[static_cast<std::size_t>(bullet_)])
        option->Selected(true, false);
    if (index_) index_->SetText(std::to_string(bullet_ + 1));
    ShowBullet();
}

void CShootControlUI::ShowBullet() {
    if (bullet_ < 0) return;
    const storage::Bullet b = data_.ReadBullet(gun_, bullet_);
    if (xCheck_) xCheck_->Selected(b.xLeft, false);
    if (yCheck_) yCheck_->Selected(b.yUp, false);
    ShowXDirection();
    ShowYDirection();
    if (xEdit_) xEdit_->SetText(std::to_string(b.x));
    if (yEdit_) yEdit_->SetText(std::to_string(b.y));
    if (delayEdit_) delayEdit_->SetText(std::to_string(b.delay));
}

int CShootControlUI::EditValue(skin::CControlUI* edit, int max) const {
    if (!edit) return 0;
    const std::string text = edit->GetText();
    int value = 0;
    const char* first = text.data();
    while (first != text.data() + text.size() && *first == ' ') ++first;
    std::from_chars(first, text.data() + text.size(), value);
    // A value the device cannot hold is stored as the nearest one it can.
    return std::clamp(value, 0, max);
}

StoreResult CShootControlUI::SaveBullet() {
    if (bullet_ < 0) return StoreResult::Refused("no bullet selected");
    storage::Bullet b;
    b.x = EditValue(xEdit_, kMaxMove);
    b.y = EditValue(yEdit_, kMaxMove);
    b.delay = EditValue(delayEdit_, kMaxDelay);
    b.xLeft = xCheck_ && xCheck_->IsSelected();
    b.yUp = yCheck_ && yCheck_->IsSelected();
    const StoreResult saved = data_.SaveBullet(gun_, bullet_, b);
    // The edits show what was stored.
    ShowBullet();
    return saved;
}

StoreResult CShootControlUI::ResetGun(int gun) {
    const StoreResult reset = data_.ResetGun(gun);
    if (bullet_ >= 0) SelectBullet(bullet_);
    return reset;
}

StoreResult CShootControlUI::ImportGun(const std::filesystem::path& path) {
    const StoreResult imported = data_.ImportGun(gun_, path);
    if (bullet_ >= 0) SelectBullet(bullet_);
    return imported;
}

StoreResult CShootControlUI::ExportGun(const std::filesystem::path& path) const {
    return data_.ExportGun(gun_, path);
}

void CShootControlUI::ShowXDirection() {
    if (xCheck_) xCheck_->SetTextKey(XText(xCheck_->IsSelected()));
}

void CShootControlUI::ShowYDirection() {
    if (yCheck_) yCheck_->SetTextKey(YText(yCheck_->IsSelected()));
}

}  // namespace korvan::panels
