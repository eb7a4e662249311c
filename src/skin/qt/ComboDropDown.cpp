/*
 * Shows a combo's items in a frameless popup. The constructor measures one row per visible list
 * item, Open sizes the popup and places it below the combo (or above it when there is no room
 * below), and paintEvent lays each item out at its row and paints it through the skin painter.
 * Rows, insets and offset_ are in window pixels scaled by the manager's DPI, while Qt geometry is
 * in logical pixels, so each method converts through the device pixel ratio. Mouse, wheel and keys
 * move hot_ and offset_. Choosing a row closes the popup and then calls UserSelect. hideEvent ends
 * the combo's dropped state and deletes the widget later.
 */
#include "skin/qt/ComboDropDown.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>

#include "skin/AttributeValues.h"
#include "skin/Layout.h"
#include "skin/List.h"
#include "skin/PaintManager.h"
#include "skin/qt/SkinGeometry.h"
#include "skin/qt/SkinPainter.h"
#include "skin/qt/WindowHost.h"

namespace korvan::skin::qt {

namespace {

constexpr Color kFallbackListBk = 0xFF1E2026;
constexpr int kDefaultDropHeight = 300;

// The "dropbox" attribute: an attribute list for the open list's own looks.
struct DropBoxLook {
    // A colour of zero has alpha 0, which paintEvent treats as unset, so it falls back to the
    // list's background and then the combo's.
    Color bk = 0;
    Color border = 0;
    int borderSize = 0;
    Rect inset;
};

// A missing attribute or an unparsable list leaves every field at zero. A single bad value becomes
// zero without spoiling the other keys, and unknown keys are ignored.
DropBoxLook ReadDropBox(const CComboUI& combo) {
    DropBoxLook look;
    auto text = combo.GetCustomAttribute("dropbox");
    if (!text) return look;
    auto pairs = ParseAttributeList(*text);
    if (!pairs) return look;
    for (const auto& [key, value] : *pairs) {
        if (key == "bkcolor") look.bk = ParseColor(value).value_or(0);
        if (key == "bordercolor") look.border = ParseColor(value).value_or(0);
        if (key == "bordersize") look.borderSize = ParseInt(value).value_or(0);
        if (key == "inset") look.inset = ParseRect(value).value_or(Rect{});
    }
    return look;
}

}  // namespace

ComboDropDown::ComboDropDown(CComboUI& combo, WindowHost& host, SkinPainter& painter)
    : QWidget(&host, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      combo_(&combo),
      host_(&host),
      painter_(painter) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    BuildRows();
}

ComboDropDown::~ComboDropDown() = default;

// Skin lengths are scaled by Dpi()/96 throughout, so without a manager the factor is 1.
int ComboDropDown::Dpi() const {
    return combo_ != nullptr && combo_->GetManager() != nullptr ? combo_->GetManager()->GetDPI()
                                                                : 96;
}

// Hidden items and non-list items get no row, so a row keeps its combo item index while the tops
// stack without gaps. At 144 DPI with a fixed height of 20 and items of height 0 and 30, the first
// takes 20 and becomes 30 px, the second becomes 45 px, the tops are 0 and 30, and contentHeight_
// is 75.
void ComboDropDown::BuildRows() {
    rows_.clear();
    contentHeight_ = 0;
    if (combo_ == nullptr) return;
    int dpi = Dpi();
    int fallback = combo_->GetFixedHeight() > 0 ? combo_->GetFixedHeight() : kDefaultItemHeight;
    for (int i = 0; i < combo_->GetCount(); ++i) {
        CControlUI* item = combo_->GetItemAt(i);
        if (!item->IsVisibleFlag() || dynamic_cast<IListItemUI*>(item) == nullptr) continue;
        int height = combo_->GetItemHeight(i);
        if (height <= 0) height = fallback;
        int h = height * dpi / 96;
        rows_.push_back(Row{i, contentHeight_, h});
        contentHeight_ += h;
    }
}

void ComboDropDown::Open() {
    if (combo_ == nullptr || !host_) return;
    int dpi = Dpi();
    DropBoxLook look = ReadDropBox(*combo_);
    // The insets are stored here for RowAt, RowRect, wheel and paint, so an attribute changed
    // while the list is open is not picked up until the next Open.
    insetTop_ = look.inset.top * dpi / 96;
    insetBottom_ = look.inset.bottom * dpi / 96;
    Size wanted{0, 0};
    if (auto text = combo_->GetCustomAttribute("dropboxsize")) {
        wanted = ParseSize(*text).value_or(Size{});
    }
    const Rect& pos = combo_->GetPos();
    int width = wanted.cx > 0 ? wanted.cx * dpi / 96 : pos.Width();
    int limit = (wanted.cy > 0 ? wanted.cy : kDefaultDropHeight) * dpi / 96;
    // The height is the content plus the insets, capped at the dropboxsize height or 300 skin
    // pixels. At 96 DPI with 500 px of rows the popup is 300 tall and the wheel scrolls the rest.
    // The floor of 1 keeps an empty list from making a zero-size widget.
    int height = std::min(contentHeight_ + insetTop_ + insetBottom_, limit);
    height = std::max(height, 1);

    double ratio = host_->Ratio();
    // Window pixels divided by the host ratio and rounded give logical pixels: 301 at ratio 2
    // gives 151.
    QSize size(std::max(1, int(width / ratio + 0.5)), std::max(1, int(height / ratio + 0.5)));
    QPoint below = host_->mapToGlobal(host_->ToLogical(Point{pos.left, pos.bottom}));
    QPoint above = host_->mapToGlobal(host_->ToLogical(Point{pos.left, pos.top}));
    QRect place(below, size);
    if (QScreen* screen = host_->screen()) {
        QRect area = screen->availableGeometry();
        // The popup flips above only when it would overflow the bottom of the available area and
        // fits above. Otherwise it stays below, even if clipped. moveBottom puts its last pixel
        // just above the combo's top.
        if (place.bottom() > area.bottom() && above.y() - size.height() >= area.top()) {
            place.moveBottom(above.y() - 1);
        }
    }
    setGeometry(place);
    show();
    raise();
}

// Clearing combo_ first makes the hideEvent triggered by close() skip UserDrop on a combo that is
// leaving the tree.
void ComboDropDown::Abandon() {
    combo_ = nullptr;
    rows_.clear();
    close();
}

// Applies the top inset and the scroll to the row, converts from window pixels to logical ones,
// and clips to the widget, so a row scrolled out of sight gives an empty rect.
QRect ComboDropDown::RowRect(int index) const {
    double ratio = devicePixelRatioF();
    for (const Row& row : rows_) {
        if (row.index != index) continue;
        int top = insetTop_ + row.top - offset_;
        QRect skin(0, top, int(width() * ratio), row.height);
        QRect logical(int(skin.left() / ratio), int(skin.top() / ratio), int(skin.width() / ratio),
                      int(skin.height() / ratio));
        return logical.intersected(rect());
    }
    return {};
}

int ComboDropDown::RowAt(QPointF logical) const {
    double ratio = devicePixelRatioF();
    // Reverses RowRect's mapping: logical y to window pixels, minus the top inset, plus the
    // scroll. A point in the insets, left or right of the widget, or past the last row gives -1.
    int y = int(logical.y() * ratio) - insetTop_ + offset_;
    if (logical.x() < 0 || logical.x() >= width()) return -1;
    for (const Row& row : rows_) {
        if (y >= row.top && y < row.top + row.height) return row.index;
    }
    return -1;
}

void ComboDropDown::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    double ratio = devicePixelRatioF();
    // Painting in window pixels lets the skin rectangles and the item layout be used unconverted.
    painter.scale(1 / ratio, 1 / ratio);
    QRect area(0, 0, int(width() * ratio + 0.5), int(height() * ratio + 0.5));
    if (combo_ == nullptr || !host_) {
        painter.fillRect(area, ToQColor(kFallbackListBk));
        return;
    }
    int dpi = Dpi();
    DropBoxLook look = ReadDropBox(*combo_);
    Color bk = look.bk;
    // The background comes from the dropbox bkcolor, else the list's, else the combo's. Anything
    // not fully opaque gets the dark fallback underneath, because the widget promises an opaque
    // paint.
    if ((bk >> 24) == 0) bk = combo_->GetListInfo().bkColor;
    if ((bk >> 24) == 0) bk = combo_->GetBkColor();
    if ((bk >> 24) != 0xFF) {
        painter.fillRect(area, ToQColor(kFallbackListBk));
    }
    if ((bk >> 24) != 0) painter.fillRect(area, ToQColor(bk));

    PaintState state = host_->MakePaintState(dpi);
    state.hot = hot_ >= 0 ? combo_->GetItemAt(hot_) : nullptr;
    state.pushed = nullptr;
    QRect listArea(0, insetTop_, area.width(), area.height() - insetTop_ - insetBottom_);
    painter.save();
    painter.setClipRect(listArea);
    for (const Row& row : rows_) {
        CControlUI* item = combo_->GetItemAt(row.index);
        if (item == nullptr) continue;
        int top = insetTop_ + row.top - offset_;
        // The items live only here while the list is open: place them in the popup.
        LayoutTree(*item, Rect{0, top, area.width(), top + row.height}, dpi);
        painter_.PaintControl(painter, *item, state, listArea);
    }
    painter.restore();
    if (look.borderSize > 0 && (look.border >> 24) != 0) {
        // The border is scaled and at least 1 pixel wide, and it is inset by half its width so the
        // stroke stays inside the popup.
        double w = std::max(1, look.borderSize * dpi / 96);
        painter.setPen(QPen(ToQColor(look.border), w));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(area).adjusted(w / 2, w / 2, -w / 2, -w / 2));
    }
}

void ComboDropDown::mouseMoveEvent(QMouseEvent* event) {
    int row = RowAt(event->position());
    if (row != hot_) {
        hot_ = row;
        update();
    }
}

void ComboDropDown::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (!rect().contains(event->position().toPoint())) {
        close();
        return;
    }
    int row = RowAt(event->position());
    if (row < 0 || combo_ == nullptr) return;
    CComboUI* combo = combo_;
    QPointer<ComboDropDown> self(this);
    // Closing runs hideEvent, which clears combo_ and ends the dropped state, so the combo pointer
    // is copied first.
    close();
    combo->UserSelect(row);
}

void ComboDropDown::wheelEvent(QWheelEvent* event) {
    int dpi = Dpi();
    int visible = int(height() * devicePixelRatioF()) - insetTop_ - insetBottom_;
    int limit = std::max(0, contentHeight_ - visible);
    int step = kDefaultItemHeight * dpi / 96;
    // One notch reports 120 and scrolls one default item height. Turning the wheel away from the
    // user lowers the offset. The result is kept between 0 and the content hidden below, and hot_
    // is recomputed because the rows moved under the pointer.
    int next = std::clamp(offset_ - event->angleDelta().y() * step / 120, 0, limit);
    if (next != offset_) {
        offset_ = next;
        hot_ = RowAt(event->position());
        update();
    }
    event->accept();
}

void ComboDropDown::leaveEvent(QEvent*) {
    if (hot_ >= 0) {
        hot_ = -1;
        update();
    }
}

void ComboDropDown::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            close();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down: {
            if (rows_.empty()) return;
            // From the hot row, else from the selection, to the next row shown.
            int from = hot_ >= 0 ? hot_ : (combo_ != nullptr ? combo_->GetCurSel() : -1);
            auto at = std::find_if(rows_.begin(), rows_.end(),
                                   [from](const Row& row) { return row.index == from; });
            std::ptrdiff_t pos = at == rows_.end() ? -1 : at - rows_.begin();
            pos += event->key() == Qt::Key_Down ? 1 : -1;
            pos = std::clamp<std::ptrdiff_t>(pos, 0, std::ptrdiff_t(rows_.size()) - 1);
            hot_ = rows_[static_cast<std::size_t>(pos)].index;
            update();
            return;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (hot_ >= 0 && combo_ != nullptr) {
                CComboUI* combo = combo_;
                int row = hot_;
                close();
                combo->UserSelect(row);
            }
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

// Every way of closing passes through here. combo_ is cleared before UserDrop so the combo is told
// only once.
void ComboDropDown::hideEvent(QHideEvent*) {
    CComboUI* combo = combo_;
    combo_ = nullptr;
    if (combo != nullptr) combo->UserDrop(false);
    deleteLater();
}

}  // namespace korvan::skin::qt
