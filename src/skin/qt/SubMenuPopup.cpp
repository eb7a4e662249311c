#include "skin/qt/SubMenuPopup.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "skin/Menu.h"
#include "skin/PaintManager.h"
#include "skin/qt/SkinGeometry.h"
#include "skin/qt/SkinPainter.h"
#include "skin/qt/WindowHost.h"

namespace korvan::skin::qt {

namespace {

constexpr Color kFallbackMenuBk = 0xFF1E2026;

}  // namespace

SubMenuPopup::SubMenuPopup(CMenuElementUI& item, const ListInfo& info, WindowHost& host,
                           SkinPainter& painter, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      item_(&item),
      info_(info),
      host_(&host),
      painter_(painter) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    int dpi = Dpi();
    QFontMetrics metrics(SkinFont(item, info.font, dpi));
    int text = 0;
    for (int i = 0; i < item.GetCount(); ++i) {
        CControlUI* row = item.GetItemAt(i);
        if (!row->IsVisibleFlag() || !row->IsClass("MenuElement")) continue;
        int h = row->GetFixedHeight() > 0 ? row->GetFixedHeight() : info.itemHeight;
        if (h <= 0) h = kDefaultItemHeight;
        rows_.push_back(Row{row, height_, h * dpi / 96});
        height_ += h * dpi / 96;
        text = std::max(text, metrics.horizontalAdvance(QString::fromStdString(row->GetText())));
    }
    // As wide as the menu it opens from, or its longest text.
    int padding = (info.textPadding.left + info.textPadding.right + 32) * dpi / 96;
    int menuWidth = item.GetParent() != nullptr ? item.GetParent()->GetPos().Width() : 0;
    width_ = std::max({menuWidth, text + padding, 120 * dpi / 96});
}

SubMenuPopup::~SubMenuPopup() = default;

int SubMenuPopup::Dpi() const {
    return item_ != nullptr && item_->GetManager() != nullptr ? item_->GetManager()->GetDPI() : 96;
}

void SubMenuPopup::Open(QPoint at) {
    double ratio = host_ ? host_->Ratio() : 1.0;
    resize(std::max(1, int(width_ / ratio + 0.5)), std::max(1, int(height_ / ratio + 0.5)));
    move(at);
    show();
}

QRect SubMenuPopup::RowRect(const CControlUI& row) const {
    double ratio = devicePixelRatioF();
    for (const Row& r : rows_) {
        if (r.control != &row) continue;
        return QRect(0, int(r.top / ratio), width(), int(r.height / ratio));
    }
    return {};
}

CControlUI* SubMenuPopup::RowAt(QPointF logical) const {
    if (!rect().contains(logical.toPoint())) return nullptr;
    int y = int(logical.y() * devicePixelRatioF());
    for (const Row& row : rows_) {
        if (y >= row.top && y < row.top + row.height) return row.control;
    }
    return nullptr;
}

void SubMenuPopup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    double ratio = devicePixelRatioF();
    painter.scale(1 / ratio, 1 / ratio);
    QRect area(0, 0, int(width() * ratio + 0.5), int(height() * ratio + 0.5));
    Color bk = kFallbackMenuBk;
    if (item_ != nullptr && item_->GetParent() != nullptr) {
        Color menu = item_->GetParent()->GetBkColor();
        if ((menu >> 24) != 0) bk = menu;
    }
    painter.fillRect(area, ToQColor(kFallbackMenuBk));
    painter.fillRect(area, ToQColor(bk));
    if (item_ == nullptr || !host_) return;
    PaintState state = host_->MakePaintState(Dpi());
    state.hot = hot_;
    for (const Row& row : rows_) {
        QRect bounds(0, row.top, area.width(), row.height);
        painter_.PaintListRow(painter, *row.control, info_, bounds, row.control == hot_, false,
                              state);
    }
}

void SubMenuPopup::SetHot(CControlUI* row) {
    if (row == hot_) return;
    hot_ = row;
    update();
    if (child_ && child_->Item() != row) child_->close();
    auto* element = dynamic_cast<CMenuElementUI*>(row);
    if (element != nullptr && element->HasSubMenu() && element->IsEnabled() && host_) {
        child_ = new SubMenuPopup(*element, info_, *host_, painter_, this);
        child_->Open(mapToGlobal(RowRect(*element).topRight() + QPoint(1, 0)));
    }
}

void SubMenuPopup::mouseMoveEvent(QMouseEvent* event) {
    if (!rect().contains(event->position().toPoint())) {
        // Back over the menu below: give it the mouse again.
        QWidget* below = parentWidget();
        if (below != nullptr &&
            below->rect().contains(below->mapFromGlobal(event->globalPosition().toPoint()))) {
            close();
        }
        return;
    }
    SetHot(RowAt(event->position()));
}

void SubMenuPopup::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (!rect().contains(event->position().toPoint())) {
        close();
        return;
    }
    CControlUI* row = RowAt(event->position());
    auto* element = dynamic_cast<CMenuElementUI*>(row);
    if (element == nullptr) return;
    if (element->HasSubMenu()) {
        SetHot(element);
        return;
    }
    // The menu window reports the item to its owner and closes, taking this popup with it.
    element->UserClick();
}

void SubMenuPopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SubMenuPopup::hideEvent(QHideEvent*) {
    item_ = nullptr;
    rows_.clear();
    hot_ = nullptr;
    deleteLater();
}

}  // namespace korvan::skin::qt
