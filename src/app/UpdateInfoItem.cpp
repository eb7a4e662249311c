#include "app/UpdateInfoItem.h"

#include <algorithm>

#include "skin/BusyIndicator.h"
#include "skin/PaintManager.h"

namespace korvan::app {

bool CUpdateInfoListItemUI::IsClass(std::string_view className) const {
    return className == kClassName || CHorizontalLayoutUI::IsClass(className);
}

skin::CControlUI* CUpdateInfoListItemUI::Child(std::string_view name) const {
    skin::CPaintManagerUI* pm = GetManager();
    return pm ? pm->FindSubControlByName(const_cast<CUpdateInfoListItemUI*>(this), name) : nullptr;
}

skin::CCheckBoxUI* CUpdateInfoListItemUI::Check() const {
    return dynamic_cast<skin::CCheckBoxUI*>(Child("check_name_select"));
}

void CUpdateInfoListItemUI::Show(const UpdateRow& row) {
    row_ = row;
    if (skin::CCheckBoxUI* check = Check()) {
        check->SetTextKey(row_.nameKey);
        check->SetCheck(false, false);
    }
    if (skin::CControlUI* old = Child("OldRev")) old->SetText(row_.installedText);
    SetNewRevision(row_.newRevision);
    state_ = UpdateState::Latest;
    ApplyLook();
}

void CUpdateInfoListItemUI::SetState(UpdateState state) {
    if (state == state_) return;
    state_ = state;
    ApplyLook();
}

void CUpdateInfoListItemUI::ApplyLook() {
    const UpdateStateLook& look = LookOf(state_);
    if (skin::CControlUI* status = Child("update_status_text")) status->SetTextKey(look.statusKey);
    if (auto* busy = dynamic_cast<skin::CBusyIndicatorUI*>(Child("update_status_ing"))) {
        busy->SetVisible(look.busy);
        look.busy ? busy->Start() : busy->Stop();
    }
    if (skin::CControlUI* progress = Child("update_progress_value"))
        progress->SetVisible(look.busy && !progress->GetText().empty());
    if (skin::CControlUI* ok = Child("update_status_ok")) ok->SetVisible(look.okMark);
    if (skin::CCheckBoxUI* check = Check()) {
        check->SetEnabled(look.checkEnabled);
        // States with work under way keep the name as bright as an enabled one; where there is
        // nothing to tick, no box is drawn.
        check->SetDisabledTextColor(look.dimmed ? kDimmedTextColor : check->GetColors().text);
        check->SetImage("disabledimage", look.dimmed ? "file='common/blank.png'" : "");
    }
}

void CUpdateInfoListItemUI::SetProgress(int percent) {
    skin::CControlUI* progress = Child("update_progress_value");
    if (progress == nullptr) return;
    progress->SetText(std::to_string(std::clamp(percent, 0, 100)) + "%");
    progress->SetVisible(LookOf(state_).busy);
}

void CUpdateInfoListItemUI::SetNewRevision(std::string revision) {
    row_.newRevision = std::move(revision);
    if (skin::CControlUI* rev = Child("updateRev")) {
        rev->SetText(row_.newRevision);
        rev->SetVisible(!row_.newRevision.empty());
    }
}

void CUpdateInfoListItemUI::TakeNewRevision() {
    row_.installedText = row_.newRevision;
    if (skin::CControlUI* old = Child("OldRev")) old->SetText(row_.installedText);
    SetNewRevision({});
}

bool CUpdateInfoListItemUI::IsTicked() const {
    const skin::CCheckBoxUI* check = Check();
    return check != nullptr && check->GetCheck();
}

void CUpdateInfoListItemUI::SetTicked(bool ticked) {
    if (skin::CCheckBoxUI* check = Check()) check->SetCheck(ticked, false);
}

void CUpdateInfoListItemUI::SetCheckEnabled(bool enabled) {
    if (skin::CCheckBoxUI* check = Check()) check->SetEnabled(enabled);
}

}  // namespace korvan::app
