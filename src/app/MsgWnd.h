#pragma once
// CMsgWnd: the message box through which windows and panels ask the user to read a notice or to
// confirm. Modal over its owner; a title and a text (each a text key or plain text; empty keeps
// the layout's own); mode 0 offers "confirm_btn" only, mode 1 "confirm_btn" and "cancel_btn".
// "confirm_btn" closes with 1; "cancel_btn", "closebtn" and Escape close with 0. It takes its
// owner's DPI when that is one of the usual steps, else 96.
#include <array>
#include <string>
#include <string_view>

#include "skin/Window.h"

namespace korvan::app {

enum class MsgMode { Notice = 0, Confirm = 1 };

// A text of the message box: a key of the language file (the usual case) or plain text.
struct MsgText {
    MsgText() = default;
    // Implicit: a key is the usual case, written in one line.
    MsgText(const char* key) : value(key) {}
    MsgText(std::string key) : value(std::move(key)) {}
    static MsgText Plain(std::string text) {
        MsgText t(std::move(text));
        t.isKey = false;
        return t;
    }
    std::string value;
    bool isKey = true;
};

// The DPIs the message box takes from its owner; any other gives "MSG_WND DPI SET ERROR" and 96.
inline constexpr std::array<int, 7> kMsgWndDpis = {48, 72, 96, 120, 144, 168, 192};
int MsgWndDpi(int ownerDpi);

class CMsgWnd final : public skin::WindowImplBase {
  public:
    static constexpr const char* kSkinFile = "XML/MsgWnd.xml";
    static constexpr skin::UINT kConfirmed = 1;
    static constexpr skin::UINT kDismissed = 0;

    CMsgWnd(MsgText title, MsgText text, MsgMode mode);

    // Builds the box, hidden, over the window of `owner` and at its DPI. False when the layout
    // does not build.
    bool Open(const skin::CPaintManagerUI& owner);

    std::string_view GetWindowClassName() const override { return "MsgWnd"; }
    std::string GetSkinFile() override { return kSkinFile; }
    void InitWindow() override;
    void Notify(skin::TNotifyUI& msg) override;
    skin::LRESULT HandleCustomMessage(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                                      bool& handled) override;

  private:
    MsgText title_;
    MsgText text_;
    MsgMode mode_;
    int dpi_ = 96;
};

// Shows a message box over `owner` and waits for the user: 1 confirmed, 0 otherwise (also when
// the box cannot be shown).
int ShowMessageBox(const skin::CPaintManagerUI& owner, MsgText title, MsgText text,
                   MsgMode mode = MsgMode::Notice);

}  // namespace korvan::app
