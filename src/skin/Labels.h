#pragma once
// Text-showing controls: CLabelUI (font, alignment, text padding), CTextUI (multi-line text),
// CButtonUI ("click" on activation), COptionUI (selectable; options sharing a group are
// exclusive within their scope) and CCheckBoxUI (an option that toggles).
#include "skin/Control.h"

namespace korvan::skin {

class CLabelUI : public CControlUI {
  public:
    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;

    int GetFont() const { return font_; }  // font id; -1 the window's default font
    void SetFont(int id);
    unsigned GetTextStyle() const { return textStyle_; }
    void SetTextStyle(unsigned style);
    const Rect& GetTextPadding() const { return textPadding_; }
    void SetTextPadding(const Rect& padding);
    bool IsShowHtml() const { return showHtml_; }
    bool SetAttribute(std::string_view name, std::string_view value) override;

  private:
    int font_ = -1;
    unsigned textStyle_ = align::kVCenter | align::kSingleLine;
    Rect textPadding_;
    bool showHtml_ = false;
};

class CTextUI : public CLabelUI {
  public:
    CTextUI();
    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;
};

class CButtonUI : public CLabelUI {
  public:
    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;
    // Sends "click".
    bool Activate() override;
    bool IsFocusable() const override { return true; }
    // A press and a release inside clicks; Space and Enter press it while the focus is shown.
    void DoEvent(TEventUI& event) override;
};

class COptionUI : public CButtonUI {
  public:
    ~COptionUI() override;
    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;

    const std::string& GetGroup() const { return group_; }
    void SetGroup(std::string group);
    bool IsSelected() const { return selected_; }
    // Changes the selection; "selectchanged" only when triggerEvent. Selecting a grouped option
    // unselects the others of its group silently: only the chosen option notifies.
    virtual void Selected(bool selected, bool triggerEvent = true);
    // "click", then select (grouped) or toggle (ungrouped).
    bool Activate() override;
    bool SetAttribute(std::string_view name, std::string_view value) override;
    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;

  private:
    void UnselectGroupPeers();
    std::string group_;
    bool selected_ = false;
};

class CCheckBoxUI : public COptionUI {
  public:
    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;
    bool GetCheck() const { return IsSelected(); }
    void SetCheck(bool check, bool triggerEvent = true) { Selected(check, triggerEvent); }
};

}  // namespace korvan::skin
