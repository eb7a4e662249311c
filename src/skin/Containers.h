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

  private:
    std::unique_ptr<CControlUI> Take(int index);
    Rect inset_;
    int childPadding_ = 0;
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
