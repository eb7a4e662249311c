#include "skin/qt/SkinToolTip.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "skin/AttributeValues.h"
#include "skin/Control.h"
#include "skin/PaintManager.h"
#include "skin/ResourceManager.h"
#include "skin/qt/SkinPainter.h"

namespace korvan::skin::qt {

namespace {

int Scale(int v, int dpi) {
    return v * dpi / 96;
}

}  // namespace

ToolTipLook ReadToolTipLook(const CControlUI& control) {
    ToolTipLook look;
    const std::optional<std::string> style =
        CPaintManagerUI::FindStyle(control.GetManager(), "tooltip");
    if (!style) return look;
    auto pairs = ParseAttributeList(*style);
    if (!pairs) return look;
    for (const auto& [key, value] : *pairs) {
        if (key == "bkcolor") look.bk = ParseColor(value).value_or(look.bk);
        if (key == "textcolor") look.text = ParseColor(value).value_or(look.text);
        if (key == "bordercolor") look.border = ParseColor(value).value_or(look.border);
        if (key == "bordersize") look.borderSize = ParseInt(value).value_or(look.borderSize);
        if (key == "borderround") look.round = ParseSize(value).value_or(look.round);
        if (key == "font") look.font = ParseInt(value).value_or(look.font);
        if (key == "textpadding") look.padding = ParseRect(value).value_or(look.padding);
    }
    return look;
}

SkinToolTip::SkinToolTip(QWidget& owner)
    : QWidget(&owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      owner_(&owner) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    owner.installEventFilter(this);
}

SkinToolTip::~SkinToolTip() {
    if (owner_) owner_->removeEventFilter(this);
}

void SkinToolTip::ShowFor(const CControlUI& control, const QString& text, QPoint globalAt,
                          QRect area, int dpi) {
    text_ = text;
    look_ = ReadToolTipLook(control);
    dpi_ = dpi;
    area_ = area;
    font_ = SkinFont(control, look_.font, dpi);
    double ratio = owner_ ? owner_->devicePixelRatioF() : 1.0;
    if (ratio <= 0) ratio = 1.0;
    QFontMetrics metrics(font_);
    QRect textSize = metrics.boundingRect(QRect(0, 0, Scale(400, dpi), 10000),
                                          Qt::TextWordWrap | Qt::AlignLeft, text);
    int w = textSize.width() + Scale(look_.padding.left + look_.padding.right, dpi);
    int h = textSize.height() + Scale(look_.padding.top + look_.padding.bottom, dpi);
    QSize size(int(w / ratio + 0.5), int(h / ratio + 0.5));
    // Below and right of the mouse, kept on the screen.
    QPoint at = globalAt + QPoint(0, int(Scale(20, dpi) / ratio));
    if (QScreen* screen = QGuiApplication::screenAt(globalAt)) {
        QRect room = screen->availableGeometry();
        at.setX(
            std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - size.width())));
        if (at.y() + size.height() > room.bottom()) at.setY(globalAt.y() - size.height() - 4);
    }
    setGeometry(QRect(at, size));
    show();
    update();
}

bool SkinToolTip::eventFilter(QObject*, QEvent* event) {
    if (!isVisible()) return false;
    switch (event->type()) {
        case QEvent::MouseMove: {
            auto* move = static_cast<QMouseEvent*>(event);
            if (!area_.contains(move->globalPosition().toPoint())) hide();
            break;
        }
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            hide();
            break;
        default:
            break;
    }
    return false;
}

void SkinToolTip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    double ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    painter.scale(1 / ratio, 1 / ratio);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QRectF area(0, 0, width() * ratio, height() * ratio);
    double border = look_.borderSize > 0 ? std::max(1, Scale(look_.borderSize, dpi_)) : 0.0;
    QRectF shape = area.adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath path;
    path.addRoundedRect(shape, Scale(look_.round.cx, dpi_) / 2.0,
                        Scale(look_.round.cy, dpi_) / 2.0);
    painter.setPen(border > 0 ? QPen(ToQColor(look_.border), border) : QPen(Qt::NoPen));
    painter.setBrush(ToQColor(look_.bk));
    painter.drawPath(path);
    QRect text = area.toRect().adjusted(
        Scale(look_.padding.left, dpi_), Scale(look_.padding.top, dpi_),
        -Scale(look_.padding.right, dpi_), -Scale(look_.padding.bottom, dpi_));
    painter.setFont(font_);
    painter.setPen(ToQColor(look_.text));
    painter.drawText(text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, text_);
}

}  // namespace korvan::skin::qt
