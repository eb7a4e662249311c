#pragma once
// CUpdateInfoListItemUI: one row of the update page. A check box with the item's name
// ("check_name_select"), the installed revision ("OldRev"), the offered revision ("updateRev",
// hidden when there is none), a status text, a spinner, a progress text and an OK mark; what
// shows in each state comes from the state table.
#include <string>
#include <string_view>

#include "app/UpdateTable.h"
#include "skin/Containers.h"
#include "skin/Labels.h"

namespace korvan::app {

inline constexpr const char* kUpdateItemLayout = "XML/UpdateInfoItem.xml";

class CUpdateInfoListItemUI : public skin::CHorizontalLayoutUI {
  public:
    static constexpr std::string_view kClassName = "UpdateInfoListItem";
    // The disabled check box's text in states that leave nothing to do; the table's grey, lifted
    // to stay readable on the dark page.
    static constexpr skin::Color kDimmedTextColor = 0xFF848D9F;

    std::string_view GetClass() const override { return kClassName; }
    bool IsClass(std::string_view className) const override;

    // Shows a row of the table; the state starts at Latest.
    void Show(const UpdateRow& row);
    const UpdateRow& Row() const { return row_; }

    UpdateState State() const { return state_; }
    // Setting the state the row is in does nothing.
    void SetState(UpdateState state);
    // The percentage of the running download or installation.
    void SetProgress(int percent);
    // The updater's offer; empty hides it.
    void SetNewRevision(std::string revision);
    // A finished update: the offered revision becomes the installed one.
    void TakeNewRevision();

    bool IsTicked() const;
    void SetTicked(bool ticked);
    void SetCheckEnabled(bool enabled);
    skin::CCheckBoxUI* Check() const;

  private:
    skin::CControlUI* Child(std::string_view name) const;
    void ApplyLook();

    UpdateRow row_;
    UpdateState state_ = UpdateState::Latest;
    bool shown_ = false;
};

}  // namespace korvan::app
