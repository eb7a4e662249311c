#pragma once
// Item lists: CListUI (a vertical list of rows) and CComboUI (a drop-down of items). Both hold
// elements that implement IListItemUI — CListLabelElementUI (one line of text) or
// CListContainerElementUI (a row holding other controls) — each with text, user data and a
// height, and both keep one current selection. Selecting by code notifies "itemselect" only when
// asked; a user's choice always notifies ("itemclick" for list rows, then "itemselect").
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "skin/Containers.h"
#include "skin/Labels.h"
#include "skin/Notify.h"

namespace korvan::skin {

class IListOwnerUI;

class IListItemUI {
  public:
    virtual ~IListItemUI() = default;
    virtual int GetIndex() const = 0;
    virtual void SetIndex(int index) = 0;
    virtual IListOwnerUI* GetOwner() const = 0;
    virtual void SetOwner(IListOwnerUI* owner) = 0;
    virtual bool IsSelected() const = 0;
    // Marks the item; the owner keeps the selection, so call the owner's SelectItem instead.
    virtual void SetSelectedMark(bool selected) = 0;
    // True once if a layout marked the item selected before it had an owner; the owner then
    // selects it silently when adding it.
    virtual bool TakeSelectionRequest() = 0;
    virtual CControlUI* AsControl() = 0;
};

// Shared look of the items, from the owner's item* attributes.
struct ListInfo {
    int itemHeight = 0;  // 0: the item's own height
    int font = -1;
    unsigned textStyle = align::kVCenter | align::kSingleLine;
    Rect textPadding;
    Color textColor = 0;
    Color bkColor = 0;
    Color selectedTextColor = 0;
    Color selectedBkColor = 0;
    Color hotTextColor = 0;
    Color hotBkColor = 0;
    Color disabledTextColor = 0;
    Color lineColor = 0;
    bool showHtml = false;
};

class IListOwnerUI {
  public:
    virtual ~IListOwnerUI() = default;
    virtual const ListInfo& GetListInfo() const = 0;
    virtual int GetCurSel() const = 0;
    virtual bool SelectItem(int index, bool takeFocus = false, bool triggerEvent = true) = 0;
    // A user clicked an item: "itemclick" (lists) and a notifying selection.
    virtual bool UserSelect(int index) = 0;
};

namespace detail {
// Applies a layout's selected="..." to an item: through the owner when it has one, else kept as
// a request for the owner's AddAt (a layout applies attributes before adding the item).
void ApplySelectedAttribute(const IListItemUI& item, std::string_view value, bool& requested);
}  // namespace detail

// What every list element shares on top of the control it looks like (a label, or a row of
// controls): its place in the owner, the selection mark, and a click that selects it.
template <typename Base>
class CListElementUI : public Base, public IListItemUI {
  public:
    // A click on an item focuses its list, not the item; a right click anywhere on the row
    // asks for the row's menu.
    CListElementUI() {
        this->SetKeyboardEnabled(false);
        this->SetContextMenuUsed(true);
    }

    int GetIndex() const override { return index_; }
    void SetIndex(int index) override { index_ = index; }
    IListOwnerUI* GetOwner() const override { return owner_; }
    void SetOwner(IListOwnerUI* owner) override { owner_ = owner; }
    bool IsSelected() const override { return selected_; }
    void SetSelectedMark(bool selected) override {
        if (selected_ == selected) return;
        selected_ = selected;
        this->Invalidate();
    }
    bool TakeSelectionRequest() override { return std::exchange(selectionRequested_, false); }
    CControlUI* AsControl() override { return this; }
    // A click selects the item through its owner.
    bool Activate() override {
        if (!CControlUI::Activate() || owner_ == nullptr) return false;
        return owner_->UserSelect(index_);
    }
    bool SetAttribute(std::string_view name, std::string_view value) override {
        if (name != "selected") return Base::SetAttribute(name, value);
        detail::ApplySelectedAttribute(*this, value, selectionRequested_);
        return true;
    }
    // A press and release anywhere on the row (its labels included) chooses it; a double click
    // also sends "itemactivate".
    void DoEvent(TEventUI& event) override {
        switch (event.Type) {
            case UIEvent::ButtonDown:
                return;
            case UIEvent::DoubleClick:
                if (this->AcceptsUserInput()) this->Notify(notify::kItemActivate, index_);
                return;
            case UIEvent::ButtonUp:
                if (this->GetPos().Contains(event.ptMouse)) this->UserClick();
                return;
            default:
                Base::DoEvent(event);
        }
    }

  private:
    int index_ = -1;
    IListOwnerUI* owner_ = nullptr;
    bool selected_ = false;
    bool selectionRequested_ = false;
};

class CListLabelElementUI : public CListElementUI<CLabelUI> {
  public:
    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;
};

class CListContainerElementUI : public CListElementUI<CHorizontalLayoutUI> {
  public:
    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;
};

// The item machinery shared by lists and combos; a container whose children are the items.
// Children that are not items are kept but never selected.
class CListBaseUI : public CVerticalLayoutUI, public IListOwnerUI {
  public:
    // Rows without a height of their own or the list's, 96-DPI pixels.
    static constexpr int kDefaultItemHeight = 28;
    const ListInfo& GetListInfo() const override { return info_; }
    int GetCurSel() const override { return curSel_; }
    bool SelectItem(int index, bool takeFocus = false, bool triggerEvent = true) override;
    bool UserSelect(int index) override;

    // Appends a text item with user data and height (0: the list's item height).
    IListItemUI* AddItem(std::string text, std::string userData = {}, int height = 0);
    IListItemUI* GetListItem(int index) const;
    CControlUI* GetCurItem() const { return curSel_ >= 0 ? GetItemAt(curSel_) : nullptr; }
    // The height an item shows with: its own fixed height, else the list's item height.
    int GetItemHeight(int index) const;

    CControlUI* AddAt(std::unique_ptr<CControlUI> control, int index) override;
    using CContainerUI::Add;
    CControlUI* Add(std::unique_ptr<CControlUI> control) override;
    void RemoveAll() override;
    bool SetAttribute(std::string_view name, std::string_view value) override;
    bool IsFocusable() const override { return true; }
    // Up/Down/Home/End choose the neighbouring shown and enabled item, as a click would.
    void DoEvent(TEventUI& event) override;
    // The index of the shown, enabled item `step` places from the selection (clamped at the
    // ends; -1 when there is none).
    int NeighbourItem(int step) const;
    // Scrolls the least so that the item at `index` is in view (from the item heights, so it
    // works before the next layout).
    bool EnsureVisible(int index);
    using CContainerUI::EnsureVisible;

  protected:
    void OnChildRemoved(CControlUI* control, int index) override;
    void AfterChildrenRemoved() override;
    virtual void SendItemClick(int /*index*/) {}
    void Reindex(int from = 0);

  private:
    ListInfo info_;
    int curSel_ = -1;
    int removedIndex_ = -1;
};

class CListUI : public CListBaseUI {
  public:
    CListUI();
    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;

  protected:
    void SendItemClick(int index) override;
};

class CComboUI : public CListBaseUI {
  public:
    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;
    // The selected item's text ("" when none).
    std::string GetText() const override;
    bool IsDropped() const { return dropped_; }
    // The user opened or closed the drop-down.
    void UserDrop(bool dropped);
    // A click opens the drop-down; its items are not separate targets.
    void DoEvent(TEventUI& event) override;
    bool SetAttribute(std::string_view name, std::string_view value) override;

  private:
    bool dropped_ = false;
};

}  // namespace korvan::skin
