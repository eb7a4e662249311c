#pragma once
// Text entry: CEditUI keeps its text, a maximum length (in characters), digits-only, read-only
// and password modes. CRichEditUI is the multi-line form with the same contract. Typing through
// UserType sends "textchanged"; the return key sends "return"; SetText never notifies.
#include "skin/Labels.h"

namespace korvan::skin {

class CEditUI : public CLabelUI {
  public:
    CEditUI();
    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;

    int GetMaxChar() const { return maxChar_; }
    void SetMaxChar(int maxChar);
    bool IsNumberOnly() const { return numberOnly_; }
    void SetNumberOnly(bool numberOnly);
    bool IsReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    bool IsPasswordMode() const { return password_; }
    void SetPasswordMode(bool password);
    // Caret position after the last programmatic change, in characters.
    int GetCaret() const { return caret_; }
    void SetSel(int start, int end);
    void SetSelAll();
    std::pair<int, int> GetSel() const { return {selStart_, selEnd_}; }

    // The user replaced the text: digits-only and the length limit apply as for typing, a
    // read-only or disabled edit ignores it. Sends "textchanged" when the text changed.
    bool UserType(std::string text);
    // The return key: sends "return".
    bool UserPressReturn();
    bool IsFocusable() const override { return true; }
    bool SetAttribute(std::string_view name, std::string_view value) override;

  protected:
    // A focused edit keeps the user's caret (clamped); otherwise the caret goes to the end.
    void AssignText(std::string text, bool isKey) override;

  private:
    int maxChar_ = 255;
    bool numberOnly_ = false;
    bool readOnly_ = false;
    bool password_ = false;
    int caret_ = 0;
    int selStart_ = 0;
    int selEnd_ = 0;
};

class CRichEditUI : public CEditUI {
  public:
    CRichEditUI();
    std::string_view GetClass() const override;
    bool IsClass(std::string_view className) const override;
    bool IsMultiLine() const { return multiLine_; }
    bool SetAttribute(std::string_view name, std::string_view value) override;

  private:
    bool multiLine_ = true;
};

// Number of UTF-8 characters in a text.
int Utf8Length(std::string_view text);
// The first `count` UTF-8 characters of a text.
std::string Utf8Prefix(std::string_view text, int count);

}  // namespace korvan::skin
