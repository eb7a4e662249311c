#pragma once
// EditOverlay puts a native text widget over the skin edit that has the focus, the way classic
// skinned edits open their own small edit window: a frameless, transparent QLineEdit (or a
// QPlainTextEdit for multi-line rich edits) in the skin's font and text colour. Typing becomes
// UserType ("textchanged"), Enter UserPressReturn ("return"), and leaving it moves the skin
// focus away ("killfocus"). The edit's text stays the truth: SetText by code shows here.
#include <QObject>
#include <QPointer>

namespace korvan::skin {
class CControlUI;
class CEditUI;
}  // namespace korvan::skin

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace korvan::skin::qt {

class WindowHost;

class EditOverlay final : public QObject {
    Q_OBJECT

  public:
    explicit EditOverlay(WindowHost& host);
    ~EditOverlay() override;

    // Opens, moves or closes the editor for the window's focused control.
    void Sync(CControlUI* focus, int dpi);
    // The control's text changed in the tree.
    void FollowText(const CControlUI& control);
    // The control leaves the tree.
    void Forget(const CControlUI& control);
    const CEditUI* Target() const { return target_; }
    QWidget* Editor() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Open(CEditUI& edit, int dpi);
    void Close();
    void Place(int dpi);
    void Typed(const QString& text);
    QString CurrentText() const;

    WindowHost& host_;
    CEditUI* target_ = nullptr;
    QPointer<QLineEdit> line_;
    QPointer<QPlainTextEdit> text_;
    bool updating_ = false;
};

}  // namespace korvan::skin::qt
