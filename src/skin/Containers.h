#pragma once
// Containers own their children (the tree's ownership: a container deletes what it holds).
// CContainerUI stacks children, CVerticalLayoutUI / CHorizontalLayoutUI flow them, and
// CTabLayoutUI shows exactly one child at a time.
#include <memory>
#include <optional>
#include <vector>

#include "skin/Control.h"

namespace korvan::skin {

class CContainerUI : public CControlUI {
  public:
    CContainerUI();
    ~CContainerUI() override;

    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;

    CControlUI* GetItemAt(int index) const;
    int GetItemIndex(const CControlUI* control) const;
    bool SetItemIndex(CControlUI* control, int index);
    int GetCount() const { return static_cast<int>(items_.size()); }
    // Takes ownership; returns the added control (null for a null argument).
    virtual CControlUI* Add(std::unique_ptr<CControlUI> control);
    virtual CControlUI* AddAt(std::unique_ptr<CControlUI> control, int index);
    // Removes and destroys the child. False when it is not a child.
    virtual bool Remove(CControlUI* control);
    virtual bool RemoveAt(int index);
    virtual void RemoveAll();
    // Removes the child without destroying it.
    std::unique_ptr<CControlUI> Detach(CControlUI* control);

    // ---- scrolling ----
    // Layouts with "vscrollbar"/"hscrollbar" (and lists, always vertically) scroll their
    // children when they need more room than they have. Positions are device pixels.
    bool HasVScrollBar() const { return vscroll_; }
    bool HasHScrollBar() const { return hscroll_; }
    void EnableScrollBar(bool vertical, bool horizontal);
    Size GetScrollPos() const { return scrollPos_; }
    // Moves the view (clamped to the range of the last layout; a later layout clamps again).
    void SetScrollPos(Size pos);
    // How far the view can move: content size minus the view, per axis (0: no scrolling).
    Size GetScrollRange() const;
    Size GetContentSize() const { return content_; }
    // The area children are seen through: the control inside its inset.
    Rect GetViewRect() const;
    // Scrolls the least so that the descendant's rectangle is in view. False when it is not
    // inside this container.
    virtual bool EnsureVisible(const CControlUI& descendant);
    // The vertical scroll bar's thumb, empty when the content fits.
    Rect GetVScrollThumb() const;
    // Whether a point is on the vertical scroll bar (it takes the mouse before the children).
    bool HitsScrollBar(Point point) const;
    // Called by the layout pass: the content's extent along each axis, the view's size and the
    // DPI it was laid out at.
    void SetScrollExtent(Size content, Size view, int dpi);
    // Wheel scrolls; a press on the scroll bar jumps or grabs the thumb, which the mouse drags.
    void DoEvent(TEventUI& event) override;

    const Rect& GetInset() const { return inset_; }
    void SetInset(const Rect& inset);
    int GetChildPadding() const { return childPadding_; }
    void SetChildPadding(int padding);

    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
    CControlUI* FindControl(const std::function<bool(CControlUI&)>& match) override;
    void SetVisible(bool visible = true) override;
    void SetInternVisible(bool visible = true) override;
    bool SetAttribute(std::string_view name, std::string_view value) override;

  protected:
    // Called before the child is destroyed or detached.
    virtual void OnChildRemoved(CControlUI* control, int index);
    // Called after children were removed.
    virtual void AfterChildrenRemoved() {}
    std::vector<std::unique_ptr<CControlUI>> items_;

    int Dpi() const;

  private:
    std::unique_ptr<CControlUI> Take(int index);
    Rect inset_;
    int childPadding_ = 0;
    bool vscroll_ = false;
    bool hscroll_ = false;
    Size scrollPos_;
    Size content_;
    Size view_;
    int layoutDpi_ = 0;
    std::optional<int> thumbGrab_;  // while the thumb is dragged: the press point's offset in it
};

class CVerticalLayoutUI : public CContainerUI {
  public:
    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;
};

class CHorizontalLayoutUI : public CContainerUI {
  public:
    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;
};

// Shows the selected child only; "tabselect" (wParam new index, lParam old) when asked.
class CTabLayoutUI : public CContainerUI {
  public:
    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;

    int GetCurSel() const { return curSel_; }
    // False for an index out of range (the selection stays).
    virtual bool SelectItem(int index, bool triggerEvent = true);
    bool SelectItem(CControlUI* control, bool triggerEvent = true);

    CControlUI* AddAt(std::unique_ptr<CControlUI> control, int index) override;
    using CContainerUI::Add;
    CControlUI* Add(std::unique_ptr<CControlUI> control) override;
    void SetInternVisible(bool visible = true) override;
    void SetVisible(bool visible = true) override;
    bool SetAttribute(std::string_view name, std::string_view value) override;
    void DoInit() override;

  protected:
    void OnChildRemoved(CControlUI* control, int index) override;
    void AfterChildrenRemoved() override;

  private:
    void ShowSelected();
    int curSel_ = -1;
    std::optional<int> initSel_;  // a layout's selectedid waiting for its page
};

}  // namespace korvan::skin
