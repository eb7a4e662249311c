/*
 * Keeps at most one native editor over the focused skin edit. Sync compares the focus with target_
 * and opens, repositions or closes the editor. Open copies the edit's text, read-only, length,
 * password, digits-only and alignment settings into a QLineEdit, or into a QPlainTextEdit for
 * multi-line rich edits. Place reapplies geometry, font and colours from the skin on every call.
 * Typing reaches the skin through Typed, and FollowText pushes text set by code back. updating_
 * stops those two paths from feeding each other.
 */
#include "skin/qt/EditOverlay.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

#include "skin/Edit.h"
#include "skin/qt/SkinPainter.h"
#include "skin/qt/WindowHost.h"

namespace korvan::skin::qt {

namespace {

// Builds a style-sheet colour from integer channels, with alpha from 0 to 255.
QString Css(QColor c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

bool IsMultiLine(const CEditUI& edit) {
    const auto* rich = dynamic_cast<const CRichEditUI*>(&edit);
    return rich != nullptr && rich->IsMultiLine();
}

}  // namespace

EditOverlay::EditOverlay(WindowHost& host) : host_(host) {}

EditOverlay::~EditOverlay() {
    Close();
}

QWidget* EditOverlay::Editor() const {
    if (line_) return line_;
    if (text_) return text_;
    return nullptr;
}

void EditOverlay::Sync(CControlUI* focus, int dpi) {
    auto* edit = dynamic_cast<CEditUI*>(focus);
    // A hidden or disabled edit counts as no edit, so its editor closes.
    if (edit != nullptr && (!edit->IsVisible() || !edit->IsEnabled())) edit = nullptr;
    if (edit != target_) {
        Close();
        if (edit != nullptr) Open(*edit, dpi);
        return;
    }
    if (target_ != nullptr) Place(dpi);
}

void EditOverlay::Open(CEditUI& edit, int dpi) {
    target_ = &edit;
    // updating_ is set because setPlainText fires textChanged, which must not reach the skin as
    // typing.
    updating_ = true;
    QWidget* widget = nullptr;
    if (IsMultiLine(edit)) {
        text_ = new QPlainTextEdit(&host_);
        text_->setFrameShape(QFrame::NoFrame);
        text_->setPlainText(QString::fromStdString(edit.GetText()));
        text_->setReadOnly(edit.IsReadOnly());
        text_->moveCursor(QTextCursor::End);
        connect(text_, &QPlainTextEdit::textChanged, this,
                [this] { Typed(text_ ? text_->toPlainText() : QString()); });
        widget = text_;
    } else {
        line_ = new QLineEdit(&host_);
        line_->setFrame(false);
        line_->setText(QString::fromStdString(edit.GetText()));
        line_->setReadOnly(edit.IsReadOnly());
        line_->setMaxLength(std::max(1, edit.GetMaxChar()));
        if (edit.IsPasswordMode()) line_->setEchoMode(QLineEdit::Password);
        if (edit.IsNumberOnly()) {
            line_->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), line_));
        }
        if (edit.GetTextStyle() & align::kCenter)
            line_->setAlignment(Qt::AlignCenter);
        else if (edit.GetTextStyle() & align::kRight)
            line_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // textEdited fires only for the user's edits, not for setText from FollowText.
        connect(line_, &QLineEdit::textEdited, this, &EditOverlay::Typed);
        connect(line_, &QLineEdit::returnPressed, this, [this] {
            if (target_ != nullptr) target_->UserPressReturn();
        });
        widget = line_;
    }
    widget->installEventFilter(this);
    widget->setAttribute(Qt::WA_TranslucentBackground);
    widget->setAutoFillBackground(false);
    Place(dpi);
    updating_ = false;
    widget->show();
    widget->setFocus(Qt::MouseFocusReason);
}

void EditOverlay::Close() {
    QWidget* widget = Editor();
    // Pointers are cleared before the widget goes away. The filter and connections are removed
    // before hide, so the hiding widget's focus-out and signals no longer reach this object.
    target_ = nullptr;
    line_.clear();
    text_.clear();
    if (widget == nullptr) return;
    widget->removeEventFilter(this);
    widget->disconnect(this);
    widget->hide();
    // May be inside the widget's own event handler.
    widget->deleteLater();
}

void EditOverlay::Place(int dpi) {
    QWidget* widget = Editor();
    if (widget == nullptr || target_ == nullptr) return;
    const CEditUI& edit = *target_;
    const Rect& pos = edit.GetPos();
    const Rect& pad = edit.GetTextPadding();
    // Skin padding is in 96-DPI units: a pad of 4 at 144 DPI becomes 6 pixels.
    auto s = [dpi](int v) { return v * dpi / 96; };
    Rect inner{pos.left + s(pad.left), pos.top + s(pad.top), pos.right - s(pad.right),
               pos.bottom - s(pad.bottom)};
    widget->setGeometry(host_.ToLogical(inner));

    QFont font = SkinFont(edit, edit.GetFont(), dpi);
    // The skin font is sized in window pixels, but the widget works in logical ones: 21 px at
    // ratio 1.5 becomes 14.
    font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() / host_.Ratio() + 0.5)));
    widget->setFont(font);
    PaintState state = host_.MakePaintState(dpi);
    // A text colour with alpha 0 counts as unset and takes the window's default text colour.
    Color ink = edit.GetTextColor() >> 24 ? edit.GetTextColor() : state.defaultTextColor;
    QColor color = ToQColor(ink);
    QColor selection = color;
    // The selection uses the text colour at alpha 90 of 255, and selected text keeps the text
    // colour.
    selection.setAlpha(90);
    QString type = line_ ? QStringLiteral("QLineEdit") : QStringLiteral("QPlainTextEdit");
    widget->setStyleSheet(QStringLiteral("%1 { background: transparent; border: none; padding: 0; "
                                         "margin: 0; color: %2; selection-background-color: %3; "
                                         "selection-color: %2; }")
                              .arg(type, Css(color), Css(selection)));
    if (line_) line_->setTextMargins(0, 0, 0, 0);
    if (text_) text_->document()->setDocumentMargin(0);
}

QString EditOverlay::CurrentText() const {
    if (line_) return line_->text();
    if (text_) return text_->toPlainText();
    return {};
}

void EditOverlay::Typed(const QString& text) {
    if (updating_ || target_ == nullptr) return;
    target_->UserType(text.toStdString());
}

void EditOverlay::FollowText(const CControlUI& control) {
    if (&control != target_) return;
    QString wanted = QString::fromStdString(target_->GetText());
    if (wanted == CurrentText()) return;
    updating_ = true;
    if (line_) {
        // The cursor keeps its place but is clamped to the new length, so text shortened by code
        // cannot leave it past the end.
        int cursor = std::min(line_->cursorPosition(), static_cast<int>(wanted.size()));
        line_->setText(wanted);
        line_->setCursorPosition(cursor);
    } else if (text_) {
        text_->setPlainText(wanted);
        text_->moveCursor(QTextCursor::End);
    }
    updating_ = false;
}

void EditOverlay::Forget(const CControlUI& control) {
    if (&control == target_) Close();
}

bool EditOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Editor() || target_ == nullptr) return false;
    if (event->type() == QEvent::FocusOut) {
        auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Another window or a popup taking the keyboard is not leaving the edit.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        CPaintManagerUI* pm = target_->GetManager();
        // Only a focus still on this edit is cleared, so a focus the skin already moved elsewhere
        // is not undone.
        if (pm != nullptr && pm->GetFocus() == target_) pm->SetFocus(nullptr);
        return false;
    }
    if (event->type() == QEvent::KeyPress && text_) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
            // The multi-line edit inserts its line break and still tells the window about Enter.
            QPointer<QPlainTextEdit> alive(text_);
            CEditUI* edit = target_;
            edit->UserPressReturn();
            // UserPressReturn may close the editor or move it to another edit. In that case the
            // key is swallowed. Otherwise the filter returns false so the editor inserts its line
            // break. Shift+Enter is not relayed.
            return !alive || target_ != edit;
        }
    }
    return false;
}

}  // namespace korvan::skin::qt
