#include "skin/qt/SkinPainter.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>

#include "skin/AttributeValues.h"
#include "skin/BusyIndicator.h"
#include "skin/ColorPalette.h"
#include "skin/Containers.h"
#include "skin/Edit.h"
#include "skin/Labels.h"
#include "skin/Menu.h"
#include "skin/PaintManager.h"
#include "skin/ResourceManager.h"
#include "skin/Slider.h"
#include "skin/qt/ControlPainters.h"
#include "skin/qt/SkinGeometry.h"

namespace korvan::skin::qt {

namespace {

// Used only where a skin gives no colour at all for a part that must be seen.
constexpr Color kFallbackAccent = 0xFF3D8BFF;
constexpr Color kFallbackTrack = 0x40FFFFFF;

int Scale(int v, int dpi) {
    return v * dpi / 96;
}

QRect Deflate(const QRect& r, const Rect& by, int dpi) {
    return r.adjusted(Scale(by.left, dpi), Scale(by.top, dpi), -Scale(by.right, dpi),
                      -Scale(by.bottom, dpi));
}

bool Visible(Color c) {
    return (c >> 24) != 0;
}

// An image slot, whether the control keeps it as an image or as a plain attribute.
std::string ImageOf(const CControlUI& control, std::string_view slot) {
    std::string image = control.GetImage(slot);
    if (image.empty()) {
        if (auto custom = control.GetCustomAttribute(slot)) image = *custom;
    }
    return image;
}

struct Visual {
    bool hot = false;
    bool pushed = false;
    bool focused = false;
    bool disabled = false;
    bool selected = false;
};

Visual VisualOf(const CControlUI& control, const PaintState& state) {
    Visual v;
    v.disabled = !control.IsEnabled();
    v.hot = !v.disabled && state.hot == &control;
    v.pushed = !v.disabled && state.pushed == &control && state.hot == &control;
    v.focused = control.IsFocused();
    if (const auto* option = dynamic_cast<const COptionUI*>(&control)) {
        v.selected = option->IsSelected();
    }
    return v;
}

// The first non-empty of the slots, in order.
std::string FirstImage(const CControlUI& control, std::initializer_list<std::string_view> names) {
    for (std::string_view slot : names) {
        std::string image = ImageOf(control, slot);
        if (!image.empty()) return image;
    }
    return {};
}

std::string StatusImage(const CControlUI& control, const Visual& v) {
    if (v.selected) {
        std::string image;
        if (v.disabled) image = FirstImage(control, {"selecteddisabledimage"});
        if (image.empty() && v.pushed) image = FirstImage(control, {"selectedpushedimage"});
        if (image.empty() && v.hot) image = FirstImage(control, {"selectedhotimage"});
        if (image.empty()) image = FirstImage(control, {"selectedimage"});
        if (!image.empty()) return image;
    }
    if (v.disabled) return FirstImage(control, {"disabledimage", "normalimage"});
    if (v.pushed) return FirstImage(control, {"pushedimage", "hotimage", "normalimage"});
    if (v.hot) return FirstImage(control, {"hotimage", "normalimage"});
    if (v.focused) return FirstImage(control, {"focusedimage", "normalimage"});
    return FirstImage(control, {"normalimage"});
}

Color StatusColor(const CControlUI& control, const Visual& v, ColorPart part, Color normal) {
    auto pick = [&](ColorState state) { return control.GetStateColor(state, part); };
    std::optional<Color> c;
    if (v.disabled) c = pick(ColorState::Disabled);
    if (!c && v.selected && v.pushed) c = pick(ColorState::SelectedPushed);
    if (!c && v.selected && v.hot) c = pick(ColorState::SelectedHot);
    if (!c && v.selected) c = pick(ColorState::Selected);
    if (!c && v.pushed) c = pick(ColorState::Pushed);
    if (!c && (v.hot || v.pushed)) c = pick(ColorState::Hot);
    if (!c && v.focused) c = pick(ColorState::Focused);
    return c.value_or(normal);
}

Color TextColorOf(const CControlUI& control, const Visual& v, const PaintState& state) {
    const Colors& colors = control.GetColors();
    if (v.disabled) {
        if (Visible(colors.disabledText)) return colors.disabledText;
        return state.defaultDisabledTextColor;
    }
    Color normal = Visible(colors.text) ? colors.text : state.defaultTextColor;
    return StatusColor(control, v, ColorPart::Text, normal);
}

QPainterPath RoundedPath(const QRectF& r, Size round, int dpi) {
    QPainterPath path;
    path.addRoundedRect(r, Scale(round.cx, dpi) / 2.0, Scale(round.cy, dpi) / 2.0);
    return path;
}

// True when `part` reaches into a rounded corner of `outline`: only then does a rounded clip
// change any pixel, and a path clip sends every fill through the slow span path.
bool ReachesCorner(const QRect& outline, Size round, int dpi, const QRect& part) {
    const int x = Scale(round.cx, dpi) / 2 + 1;
    const int y = Scale(round.cy, dpi) / 2 + 1;
    return !outline.adjusted(x, 0, -x, 0).contains(part) &&
           !outline.adjusted(0, y, 0, -y).contains(part);
}

bool IsRound(const CControlUI& control) {
    const Size& round = control.GetColors().borderRound;
    return round.cx > 0 && round.cy > 0;
}

}  // namespace

SkinPainter::ClipScope::ClipScope(std::optional<QRect>& slot, std::optional<QRect> clip)
    : slot_(slot), outer_(std::exchange(slot, clip)) {}

SkinPainter::ClipScope::~ClipScope() {
    slot_ = outer_;
}

QColor ToQColor(Color argb) {
    return QColor::fromRgba(argb);
}

std::optional<Color> CustomColor(const CControlUI& control, std::string_view name) {
    auto text = control.GetCustomAttribute(name);
    if (!text) return std::nullopt;
    return ParseColor(*text);
}

const FontInfo* SkinFontInfo(const CControlUI& control, int fontId) {
    const FontInfo* info = nullptr;
    if (const CPaintManagerUI* pm = control.GetManager()) {
        info = fontId >= 0 ? pm->GetFont(fontId) : nullptr;
        if (info == nullptr) info = pm->GetDefaultFont();
    } else {
        const FontTable& shared = CResourceManager::GetInstance().Fonts();
        info = fontId >= 0 ? shared.Get(fontId) : nullptr;
        if (info == nullptr) info = shared.Default();
    }
    return info;
}

QFont ToQFont(const FontInfo* info, int dpi) {
    QFont font;
    int size = info != nullptr ? info->size : 12;
    font.setPixelSize(std::max(1, Scale(std::abs(size), dpi)));
    if (info != nullptr) {
        if (!info->face.empty()) font.setFamily(QString::fromStdString(info->face));
        font.setBold(info->bold);
        font.setItalic(info->italic);
        font.setUnderline(info->underline);
    }
    return font;
}

QFont SkinFont(const CControlUI& control, int fontId, int dpi) {
    return ToQFont(SkinFontInfo(control, fontId), dpi);
}

void DrawSkinText(QPainter& painter, const QRect& bounds, const std::string& text,
                  const QFont& font, QColor color, unsigned style) {
    if (text.empty() || bounds.isEmpty() || color.alpha() == 0) return;
    int flags = 0;
    if (style & align::kCenter)
        flags |= Qt::AlignHCenter;
    else if (style & align::kRight)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (style & align::kVCenter)
        flags |= Qt::AlignVCenter;
    else if (style & align::kBottom)
        flags |= Qt::AlignBottom;
    else
        flags |= Qt::AlignTop;
    QString shown = QString::fromStdString(text);
    if (style & align::kSingleLine) {
        flags |= Qt::TextSingleLine;
        shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (style & align::kEndEllipsis) {
            shown = QFontMetrics(font).elidedText(shown, Qt::ElideRight, bounds.width());
        }
    } else {
        flags |= Qt::TextWordWrap;
    }
    // Qt clips the text to `bounds` itself when it does not fit.
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(bounds, flags, shown);
    painter.restore();
}

void SkinPainter::SetClassPainter(std::string className, ClassPainter painter) {
    for (auto& [name, existing] : classPainters_) {
        if (name == className) {
            existing = std::move(painter);
            return;
        }
    }
    classPainters_.emplace_back(std::move(className), std::move(painter));
}

bool SkinPainter::PaintCustom(QPainter& painter, CControlUI& control, const PaintState& state) {
    std::string_view cls = control.GetClass();
    for (const auto& [name, paint] : classPainters_) {
        if (name == cls) return paint(painter, control, state, *this);
    }
    auto registered = ControlPainterRegistry::GetInstance().Find(cls);
    return registered != nullptr && registered->Paint(painter, control, state, *this);
}

bool SkinPainter::DrawImage(QPainter& painter, const QRect& bounds, std::string_view description,
                            int dpi) {
    if (description.empty()) return false;
    return DrawSkinImage(painter, images_, bounds, description, dpi);
}

namespace {

// The deepest plain container that hides everything behind it in `clip`: painting can start
// there. Only the standard layouts qualify (no state colours, no pictures of their own),
// opaque, with the clip inside every enclosing container's inner area and away from rounded
// corners.
CControlUI* OpaqueCover(CControlUI& root, const QRect& clip, int dpi) {
    CControlUI* cover = nullptr;
    CControlUI* node = &root;
    for (;;) {
        auto* box = dynamic_cast<CContainerUI*>(node);
        if (box == nullptr || dynamic_cast<CComboUI*>(node) != nullptr ||
            dynamic_cast<CListBaseUI*>(node) != nullptr ||
            !ToQRect(InnerRect(*node, dpi)).contains(clip)) {
            return cover;
        }
        // The topmost child over the clip decides: painted last, it is what shows.
        CControlUI* top = nullptr;
        for (int i = box->GetCount() - 1; i >= 0 && top == nullptr; --i) {
            CControlUI* child = box->GetItemAt(i);
            if (child->IsVisible() && ToQRect(child->GetPos()).intersects(clip)) top = child;
        }
        if (top == nullptr || !ToQRect(top->GetPos()).contains(clip)) return cover;
        const std::string_view cls = top->GetClass();
        const bool plain = cls == "Container" || cls == "VerticalLayout" ||
                           cls == "HorizontalLayout" || cls == "TabLayout";
        const Colors& colors = top->GetColors();
        const bool opaque = plain && (top->GetBkColor() >> 24) == 0xFF &&
                            (!Visible(colors.bk2) || (colors.bk2 >> 24) == 0xFF) &&
                            top->GetBkImage().empty() &&
                            (!IsRound(*top) ||
                             !ReachesCorner(ToQRect(top->GetPos()), colors.borderRound, dpi, clip));
        if (opaque) cover = top;
        node = top;
    }
}

}  // namespace

void SkinPainter::PaintText(QPainter& painter, const CLabelUI& label, Color color,
                            const PaintState& state) {
    PaintLabelText(painter, label, color, label.GetText(), state);
}

void SkinPainter::PaintWindow(QPainter& painter, CControlUI& root, const PaintState& state,
                              const QRect& area, const QRect& clip) {
    bool round = state.windowCorner.cx > 0 && state.windowCorner.cy > 0;
    const QRect base = area.intersected(clip);
    if (CControlUI* cover = OpaqueCover(root, base, state.dpi)) {
        // Nothing behind it shows: neither the window base nor the controls it covers.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setClipRect(base, Qt::IntersectClip);
        PaintControl(painter, *cover, state, base);
        painter.restore();
        return;
    }
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(base, round ? QColor(Qt::transparent) : QColor(Qt::black));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The rounded outline only matters where the damage reaches a corner; elsewhere a path
    // clip would only slow every fill down.
    if (round && ReachesCorner(area, state.windowCorner, state.dpi, base)) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setClipPath(RoundedPath(QRectF(area), state.windowCorner, state.dpi),
                            Qt::IntersectClip);
    }
    PaintTree(painter, root, state, clip);
    painter.restore();
}

void SkinPainter::PaintTree(QPainter& painter, CControlUI& root, const PaintState& state,
                            const QRect& clip) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    PaintControl(painter, root, state, clip);
    painter.restore();
}

void SkinPainter::PaintControl(QPainter& painter, CControlUI& control, const PaintState& state,
                               const QRect& clip) {
    if (!control.IsVisible()) return;
    QRect rect = ToQRect(control.GetPos());
    if (rect.isEmpty() || !rect.intersects(clip)) return;
    const ClipScope scope(clip_, clip);
    if (!PaintCustom(painter, control, state)) PaintBody(painter, control, state);
    auto* box = dynamic_cast<CContainerUI*>(&control);
    if (box == nullptr || dynamic_cast<CComboUI*>(&control) != nullptr) return;
    QRect inner = ToQRect(InnerRect(control, state.dpi)).intersected(clip);
    if (inner.isEmpty()) return;
    painter.save();
    if (IsRound(control) &&
        ReachesCorner(rect, control.GetColors().borderRound, state.dpi, inner)) {
        painter.setClipPath(RoundedPath(QRectF(rect), control.GetColors().borderRound, state.dpi),
                            Qt::IntersectClip);
    }
    painter.setClipRect(inner, Qt::IntersectClip);
    bool menuItem = control.IsClass("MenuElement");
    for (int i = 0; i < box->GetCount(); ++i) {
        CControlUI* child = box->GetItemAt(i);
        // A menu item's own items form its sub-menu, not part of the row.
        if (menuItem && child->IsClass("MenuElement")) continue;
        PaintControl(painter, *child, state, inner);
    }
    painter.restore();
    if (auto* list = dynamic_cast<CListBaseUI*>(&control)) PaintScrollThumb(painter, *list, state);
}

void SkinPainter::PaintBackground(QPainter& painter, const CControlUI& control, Color bk,
                                  const PaintState& state) {
    Color bk2 = control.GetColors().bk2;
    if (!Visible(bk) && !Visible(bk2)) return;
    QRectF rect(ToQRect(control.GetPos()));
    QBrush brush(ToQColor(bk));
    if (Visible(bk2)) {
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0, ToQColor(bk));
        gradient.setColorAt(1, ToQColor(bk2));
        brush = QBrush(gradient);
    }
    const QRect visible =
        ToQRect(control.GetPos()).intersected(clip_.value_or(QRect(rect.toRect())));
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    if (IsRound(control) && ReachesCorner(ToQRect(control.GetPos()),
                                          control.GetColors().borderRound, state.dpi, visible)) {
        painter.drawPath(RoundedPath(rect, control.GetColors().borderRound, state.dpi));
    } else if (IsRound(control)) {
        // Away from the corners a rounded fill is a plain one, and far cheaper.
        painter.fillRect(visible, brush);
    } else {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawRect(rect);
    }
    painter.restore();
}

void SkinPainter::PaintBorder(QPainter& painter, const CControlUI& control,
                              const PaintState& state) {
    const Colors& colors = control.GetColors();
    if (colors.borderSize <= 0) return;
    Visual v = VisualOf(control, state);
    Color color = colors.border;
    if (v.focused && Visible(colors.focusBorder)) color = colors.focusBorder;
    color = StatusColor(control, v, ColorPart::Border, color);
    if (!Visible(color)) return;
    double width = std::max(1, Scale(colors.borderSize, state.dpi));
    const QRect outline = ToQRect(control.GetPos());
    const int edge = static_cast<int>(std::ceil(width)) + 1;
    if (clip_ && outline.adjusted(edge, edge, -edge, -edge).contains(*clip_) &&
        (!IsRound(control) || !ReachesCorner(outline, colors.borderRound, state.dpi, *clip_))) {
        return;  // the damage lies inside: no part of the outline shows
    }
    if (IsRound(control)) {
        const Size& round = colors.borderRound;
        QSizeF radius(Scale(round.cx, state.dpi) / 2.0, Scale(round.cy, state.dpi) / 2.0);
        if (borders_.Draw(painter, ToQRect(control.GetPos()), radius, width, ToQColor(color))) {
            return;
        }
    }
    QRectF rect =
        QRectF(ToQRect(control.GetPos())).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ToQColor(color), width));
    if (IsRound(control)) {
        painter.drawPath(RoundedPath(rect, colors.borderRound, state.dpi));
    } else {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawRect(rect);
    }
    painter.restore();
}

void SkinPainter::PaintLabelText(QPainter& painter, const CLabelUI& label, Color color,
                                 const std::string& text, const PaintState& state, int indent) {
    QRect bounds = Deflate(ToQRect(label.GetPos()), label.GetTextPadding(), state.dpi);
    bounds.setLeft(bounds.left() + indent);
    const unsigned style = label.GetTextStyle();
    if (style & align::kSingleLine) {
        texts_.Draw(painter, bounds, text, SkinFontInfo(label, label.GetFont()), state.dpi,
                    ToQColor(color), style);
        return;
    }
    DrawSkinText(painter, bounds, text, SkinFont(label, label.GetFont(), state.dpi),
                 ToQColor(color), style);
}

void SkinPainter::PaintBody(QPainter& painter, CControlUI& control, const PaintState& state) {
    if (auto* row = dynamic_cast<IListItemUI*>(&control)) {
        if (IListOwnerUI* owner = row->GetOwner()) {
            // A row is hot while the mouse is over it or over anything inside it.
            bool hot = false;
            for (const CControlUI* c = state.hot; c != nullptr && !hot; c = c->GetParent()) {
                hot = c == &control;
            }
            PaintListRow(painter, control, owner->GetListInfo(), ToQRect(control.GetPos()), hot,
                         row->IsSelected(), state);
            return;
        }
    }
    // The standard looks, most specific class first; a subclass takes its nearest base's.
    using Look = void (SkinPainter::*)(QPainter&, CControlUI&, const PaintState&);
    struct StandardLook {
        std::string_view className;
        bool (*is)(const CControlUI&);
        Look paint;
    };
    static const StandardLook kLooks[] = {
        {"Combo", [](const CControlUI& c) { return dynamic_cast<const CComboUI*>(&c) != nullptr; },
         &SkinPainter::PaintCombo},
        {"Edit", [](const CControlUI& c) { return dynamic_cast<const CEditUI*>(&c) != nullptr; },
         &SkinPainter::PaintEdit},
        {"Progress",
         [](const CControlUI& c) { return dynamic_cast<const CProgressUI*>(&c) != nullptr; },
         &SkinPainter::PaintProgress},
        {"Button",
         [](const CControlUI& c) { return dynamic_cast<const CButtonUI*>(&c) != nullptr; },
         &SkinPainter::PaintButton},
        {"ColorPalette",
         [](const CControlUI& c) { return dynamic_cast<const CColorPaletteUI*>(&c) != nullptr; },
         &SkinPainter::PaintPalette},
        {"BusyIndicator",
         [](const CControlUI& c) { return dynamic_cast<const CBusyIndicatorUI*>(&c) != nullptr; },
         &SkinPainter::PaintBusy},
    };
    for (const StandardLook& look : kLooks) {
        if (control.IsClass(look.className) && look.is(control)) {
            return (this->*look.paint)(painter, control, state);
        }
    }
    Visual v = VisualOf(control, state);
    PaintBackground(painter, control, StatusColor(control, v, ColorPart::Bk, control.GetBkColor()),
                    state);
    QRect rect = ToQRect(control.GetPos());
    DrawImage(painter, rect, control.GetBkImage(), state.dpi);
    if (const auto* label = dynamic_cast<const CLabelUI*>(&control)) {
        PaintLabelText(painter, *label, TextColorOf(control, v, state), label->GetText(), state);
    }
    DrawImage(painter, rect, control.GetForeImage(), state.dpi);
    PaintBorder(painter, control, state);
}

void SkinPainter::PaintButton(QPainter& painter, CControlUI& control, const PaintState& state) {
    Visual v = VisualOf(control, state);
    QRect rect = ToQRect(control.GetPos());
    PaintBackground(painter, control, StatusColor(control, v, ColorPart::Bk, control.GetBkColor()),
                    state);
    DrawImage(painter, rect, control.GetBkImage(), state.dpi);
    std::string status = StatusImage(control, v);
    int indent = 0;
    const auto& label = static_cast<const CLabelUI&>(control);
    if (!status.empty()) {
        DrawImage(painter, rect, status, state.dpi);
    } else if (control.IsClass("CheckBox")) {
        // A check box the skin gives no pictures for: a box in the text colour, ticked.
        Color ink = TextColorOf(control, v, state);
        int box = std::min(rect.height(), Scale(16, state.dpi));
        int left = rect.left() + Scale(label.GetTextPadding().left, state.dpi);
        QRectF mark(left, rect.top() + (rect.height() - box) / 2.0, box, box);
        painter.save();
        painter.setPen(QPen(ToQColor(ink), std::max(1.0, state.dpi / 96.0)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(mark.adjusted(0.5, 0.5, -0.5, -0.5), box / 5.0, box / 5.0);
        if (v.selected) {
            QPainterPath tick;
            tick.moveTo(mark.left() + box * 0.22, mark.top() + box * 0.52);
            tick.lineTo(mark.left() + box * 0.42, mark.top() + box * 0.72);
            tick.lineTo(mark.left() + box * 0.78, mark.top() + box * 0.30);
            painter.setPen(QPen(ToQColor(ink), std::max(1.5, box / 8.0), Qt::SolidLine,
                                Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(tick);
        }
        painter.restore();
        indent = box + Scale(6, state.dpi);
    }
    std::string fore;
    if (v.hot || v.pushed) fore = ImageOf(control, "hotforeimage");
    if (fore.empty() && v.selected) fore = ImageOf(control, "selectedforeimage");
    if (fore.empty()) fore = control.GetForeImage();
    DrawImage(painter, rect, fore, state.dpi);
    PaintLabelText(painter, label, TextColorOf(control, v, state), label.GetText(), state, indent);
    PaintBorder(painter, control, state);
}

void SkinPainter::PaintEdit(QPainter& painter, CControlUI& control, const PaintState& state) {
    auto& edit = static_cast<CEditUI&>(control);
    Visual v = VisualOf(control, state);
    v.pushed = false;
    QRect rect = ToQRect(control.GetPos());
    PaintBackground(painter, control, StatusColor(control, v, ColorPart::Bk, control.GetBkColor()),
                    state);
    DrawImage(painter, rect, control.GetBkImage(), state.dpi);
    DrawImage(painter, rect, StatusImage(control, v), state.dpi);
    if (state.editing != &control) {
        std::string text = edit.GetText();
        if (edit.IsPasswordMode())
            text = std::string(static_cast<std::size_t>(Utf8Length(text)), '*');
        Color color = TextColorOf(control, v, state);
        if (text.empty()) {
            // A prompt shown while the edit is empty, dimmed.
            text = control.GetPromptText();
            color = control.GetPartColor(PartColor::PromptText)
                        .value_or((color & 0x00FFFFFF) | 0x80000000);
        }
        PaintLabelText(painter, edit, color, text, state);
    }
    PaintBorder(painter, control, state);
}

void SkinPainter::PaintCombo(QPainter& painter, CControlUI& control, const PaintState& state) {
    auto& combo = static_cast<CComboUI&>(control);
    Visual v = VisualOf(control, state);
    if (combo.IsDropped()) v.pushed = true;
    QRect rect = ToQRect(control.GetPos());
    PaintBackground(painter, control, StatusColor(control, v, ColorPart::Bk, control.GetBkColor()),
                    state);
    DrawImage(painter, rect, control.GetBkImage(), state.dpi);
    std::string status = StatusImage(control, v);
    DrawImage(painter, rect, status, state.dpi);
    Rect padding;
    if (auto text = control.GetCustomAttribute("textpadding")) {
        padding = ParseRect(*text).value_or(Rect{});
    }
    QRect textRect = Deflate(rect, padding, state.dpi);
    Color ink = TextColorOf(control, v, state);
    if (status.empty()) {
        // No pictures: a chevron in the text colour marks the drop-down.
        int size = Scale(8, state.dpi);
        QPointF centre(rect.right() - Scale(12, state.dpi), rect.center().y());
        QPainterPath chevron;
        chevron.moveTo(centre.x() - size / 2.0, centre.y() - size / 4.0);
        chevron.lineTo(centre.x(), centre.y() + size / 4.0);
        chevron.lineTo(centre.x() + size / 2.0, centre.y() - size / 4.0);
        painter.save();
        painter.setPen(QPen(ToQColor(ink), std::max(1.0, state.dpi / 72.0), Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(chevron);
        painter.restore();
        textRect.setRight(std::min(textRect.right(), rect.right() - Scale(22, state.dpi)));
    }
    const ListInfo& info = combo.GetListInfo();
    int font = info.font >= 0 ? info.font : -1;
    DrawSkinText(painter, textRect, combo.GetText(), SkinFont(control, font, state.dpi),
                 ToQColor(ink), align::kVCenter | align::kSingleLine | align::kEndEllipsis);
    PaintBorder(painter, control, state);
}

void SkinPainter::PaintListRow(QPainter& painter, CControlUI& row, const ListInfo& info,
                               const QRect& bounds, bool hot, bool selected,
                               const PaintState& state) {
    // A row may be drawn away from its own position (drop-downs, sub-menus).
    const ClipScope scope(clip_, std::nullopt);
    bool disabled = !row.IsEnabled();
    Color bk = row.GetBkColor();
    if (Visible(info.bkColor)) bk = info.bkColor;
    if (hot && !disabled && Visible(info.hotBkColor)) bk = info.hotBkColor;
    if (selected && Visible(info.selectedBkColor)) bk = info.selectedBkColor;
    if (Visible(bk)) painter.fillRect(bounds, ToQColor(bk));
    DrawImage(painter, bounds, row.GetBkImage(), state.dpi);
    std::string image;
    if (selected) image = ImageOf(row, "selectedimage");
    if (image.empty() && hot && !disabled) image = ImageOf(row, "hotimage");
    if (image.empty()) image = ImageOf(row, "normalimage");
    DrawImage(painter, bounds, image, state.dpi);

    Color ink = Visible(info.textColor) ? info.textColor : row.GetTextColor();
    if (!Visible(ink)) ink = state.defaultTextColor;
    if (hot && Visible(info.hotTextColor)) ink = info.hotTextColor;
    if (selected && Visible(info.selectedTextColor)) ink = info.selectedTextColor;
    if (disabled) {
        ink = Visible(info.disabledTextColor) ? info.disabledTextColor
                                              : state.defaultDisabledTextColor;
    }
    std::string text = row.GetText();
    if (!text.empty()) {
        Rect padding = info.textPadding;
        int font = info.font;
        unsigned style = info.textStyle;
        if (const auto* label = dynamic_cast<const CLabelUI*>(&row)) {
            const Rect& own = label->GetTextPadding();
            if (own.left || own.top || own.right || own.bottom) padding = own;
            if (label->GetFont() >= 0) font = label->GetFont();
        }
        DrawSkinText(painter, Deflate(bounds, padding, state.dpi), text,
                     SkinFont(row, font, state.dpi), ToQColor(ink), style | align::kSingleLine);
    }
    if (const auto* item = dynamic_cast<const CMenuElementUI*>(&row); item && item->HasSubMenu()) {
        // An arrow at the end of a row that opens a sub-menu.
        double size = Scale(4, state.dpi);
        QPointF tip(bounds.right() - Scale(10, state.dpi), bounds.center().y());
        QPainterPath arrow;
        arrow.moveTo(tip.x() - size, tip.y() - size);
        arrow.lineTo(tip);
        arrow.lineTo(tip.x() - size, tip.y() + size);
        painter.save();
        painter.setPen(QPen(ToQColor(ink), std::max(1.0, state.dpi / 72.0), Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(arrow);
        painter.restore();
    }
    if (const auto* item = dynamic_cast<const CMenuElementUI*>(&row); item && item->IsChecked()) {
        int size = Scale(6, state.dpi);
        QPointF at(bounds.left() + Scale(10, state.dpi), bounds.center().y());
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToQColor(ink));
        painter.drawEllipse(at, size / 2.0, size / 2.0);
        painter.restore();
    }
    if (Visible(info.lineColor)) {
        painter.fillRect(QRect(bounds.left(), bounds.bottom(), bounds.width(), 1),
                         ToQColor(info.lineColor));
    }
    PaintBorder(painter, row, state);
}

void SkinPainter::PaintProgress(QPainter& painter, CControlUI& control, const PaintState& state) {
    auto& progress = static_cast<CProgressUI&>(control);
    auto* slider = dynamic_cast<CSliderUI*>(&control);
    Visual v = VisualOf(control, state);
    QRect rect = ToQRect(control.GetPos());
    int span = std::max(1, progress.GetMaxValue() - progress.GetMinValue());
    double ratio = double(progress.GetValue() - progress.GetMinValue()) / span;

    bool hasPictures = !control.GetBkImage().empty() || !control.GetForeImage().empty();
    QRect track = rect;
    if (slider != nullptr && !hasPictures) {
        // A slim rounded track through the middle when the skin draws no pictures.
        int thickness = std::max(2, Scale(4, state.dpi));
        track =
            progress.IsHorizontal()
                ? QRect(rect.left(), rect.center().y() - thickness / 2, rect.width(), thickness)
                : QRect(rect.center().x() - thickness / 2, rect.top(), thickness, rect.height());
    }
    Color bk = StatusColor(control, v, ColorPart::Bk, control.GetBkColor());
    if (slider != nullptr && !hasPictures && Visible(bk)) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToQColor(bk));
        double r = std::min(track.width(), track.height()) / 2.0;
        painter.drawRoundedRect(QRectF(track), r, r);
        painter.restore();
    } else if (slider == nullptr || hasPictures) {
        PaintBackground(painter, control, bk, state);
    } else {
        painter.fillRect(track, ToQColor(kFallbackTrack));
    }
    DrawImage(painter, rect, control.GetBkImage(), state.dpi);

    QRect filled = track;
    if (progress.IsHorizontal()) {
        filled.setWidth(static_cast<int>(std::lround(track.width() * ratio)));
    } else {
        filled.setTop(track.bottom() + 1 - static_cast<int>(std::lround(track.height() * ratio)));
    }
    if (!filled.isEmpty()) {
        std::string fore = control.GetForeImage();
        if (!fore.empty()) {
            painter.save();
            painter.setClipRect(filled, Qt::IntersectClip);
            DrawImage(painter, rect, fore, state.dpi);
            painter.restore();
        } else {
            Color color = control.GetPartColor(PartColor::Fore).value_or(kFallbackAccent);
            painter.save();
            painter.setPen(Qt::NoPen);
            painter.setBrush(ToQColor(color));
            double r = 0.0;
            if (slider != nullptr && !hasPictures) {
                r = std::min(filled.width(), filled.height()) / 2.0;
            } else if (IsRound(control)) {
                r = std::min({filled.width(), filled.height(),
                              Scale(control.GetColors().borderRound.cx, state.dpi)}) /
                    2.0;
            }
            painter.drawRoundedRect(QRectF(filled), r, r);
            painter.restore();
        }
    }
    if (slider != nullptr) {
        QRect thumb = SliderThumbRect(control, progress.GetValue(), state.dpi);
        std::string image;
        if (v.pushed) image = ImageOf(control, "thumbpushedimage");
        if (image.empty() && (v.hot || v.pushed)) image = ImageOf(control, "thumbhotimage");
        if (image.empty()) image = ImageOf(control, "thumbimage");
        if (!image.empty()) {
            DrawImage(painter, thumb, image, state.dpi);
        } else {
            Color color =
                control.GetPartColor(PartColor::Thumb)
                    .value_or(control.GetPartColor(PartColor::Fore).value_or(kFallbackAccent));
            painter.save();
            painter.setPen(Qt::NoPen);
            painter.setBrush(ToQColor(color));
            painter.drawEllipse(QRectF(thumb).adjusted(0.5, 0.5, -0.5, -0.5));
            painter.restore();
        }
    }
    if (!progress.GetText().empty()) {
        PaintLabelText(painter, progress, TextColorOf(control, v, state), progress.GetText(),
                       state);
    }
    PaintBorder(painter, control, state);
}

void SkinPainter::PaintPalette(QPainter& painter, CControlUI& control, const PaintState& state) {
    auto& palette = static_cast<CColorPaletteUI&>(control);
    PaintBackground(painter, control, control.GetBkColor(), state);
    QRect field = PaletteField(control, state.dpi);
    QRect bar = PaletteBar(control, state.dpi);
    QColor current = ToQColor(palette.GetSelectColor()).toHsv();
    if (!field.isEmpty()) {
        QLinearGradient hues(field.topLeft(), field.topRight());
        for (int i = 0; i <= 6; ++i)
            hues.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 255, 255));
        painter.fillRect(field, hues);
        QLinearGradient fade(field.topLeft(), field.bottomLeft());
        fade.setColorAt(0, QColor(255, 255, 255, 0));
        fade.setColorAt(1, QColor(255, 255, 255, 255));
        painter.fillRect(field, fade);
        double hue = std::max(0, current.hsvHue()) / 359.0;
        double sat = current.hsvSaturation() / 255.0;
        QPointF at(field.left() + hue * (field.width() - 1),
                   field.top() + (1 - sat) * (field.height() - 1));
        double r = Scale(5, state.dpi);
        painter.save();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, std::max(1.5, state.dpi / 64.0)));
        painter.drawEllipse(at, r, r);
        painter.restore();
    }
    if (!bar.isEmpty()) {
        QLinearGradient shades(bar.topLeft(), bar.topRight());
        shades.setColorAt(
            0, QColor::fromHsv(std::max(0, current.hsvHue()), current.hsvSaturation(), 255));
        shades.setColorAt(1, Qt::black);
        painter.fillRect(bar, shades);
        double x = bar.left() + (1 - current.value() / 255.0) * (bar.width() - 1);
        painter.save();
        painter.setPen(QPen(Qt::white, std::max(1.5, state.dpi / 64.0)));
        painter.drawLine(QPointF(x, bar.top()), QPointF(x, bar.bottom()));
        painter.restore();
    }
    DrawImage(painter, ToQRect(control.GetPos()), control.GetBkImage(), state.dpi);
    PaintBorder(painter, control, state);
}

void SkinPainter::PaintBusy(QPainter& painter, CControlUI& control, const PaintState& state) {
    auto& busy = static_cast<CBusyIndicatorUI&>(control);
    PaintBackground(painter, control, control.GetBkColor(), state);
    Visual v = VisualOf(control, state);
    QColor ink = ToQColor(TextColorOf(control, v, state));
    QRectF rect(ToQRect(control.GetPos()));
    double radius = std::min(rect.width(), rect.height()) / 2.0;
    double dot = std::max(1.0, radius / 5.0);
    int frames = busy.GetFrameCount();
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < frames; ++i) {
        // The dot of the current frame is brightest; the ones behind it fade.
        int age = (busy.GetFrame() - i + frames) % frames;
        QColor c = ink;
        c.setAlphaF(ink.alphaF() * (busy.IsRunning() ? 1.0 - 0.8 * age / frames : 0.3));
        double angle = 2 * M_PI * i / frames - M_PI / 2;
        QPointF at(rect.center().x() + (radius - dot) * std::cos(angle),
                   rect.center().y() + (radius - dot) * std::sin(angle));
        painter.setBrush(c);
        painter.drawEllipse(at, dot, dot);
    }
    painter.restore();
    PaintBorder(painter, control, state);
}

void SkinPainter::PaintScrollThumb(QPainter& painter, const CListBaseUI& list,
                                   const PaintState& state) {
    Rect thumb = list.GetVScrollThumb();
    if (thumb.Empty()) return;
    QRect inner = ToQRect(InnerRect(list, state.dpi));
    int width = std::max(2, Scale(4, state.dpi));
    Color color = list.GetPartColor(PartColor::ScrollBar)
                      .value_or(Visible(list.GetListInfo().textColor)
                                    ? (list.GetListInfo().textColor & 0x00FFFFFF) | 0x66000000
                                    : 0x66FFFFFF);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ToQColor(color));
    QRectF r(inner.right() - width - Scale(2, state.dpi) + 1, thumb.top, width, thumb.Height());
    painter.drawRoundedRect(r, width / 2.0, width / 2.0);
    painter.restore();
}

}  // namespace korvan::skin::qt
