#pragma once
// SkinPainter draws a window's control tree with QPainter, from the controls' own attributes
// only: background colours and gradients, rounded borders, background, state and fore images
// (normal, hot, pushed, focused, selected, disabled), fonts of res.xml or the window, aligned
// and padded text, check marks, combos, progress bars and sliders with their thumbs, list rows
// with the list's item colours and a scroll thumb, and colour palettes. Coordinates are device
// pixels at the DPI given in PaintState. Custom controls of later screens plug in a painter for
// their class name.
#include <QColor>
#include <QFont>
#include <QRect>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skin/Control.h"
#include "skin/List.h"
#include "skin/qt/BorderCache.h"
#include "skin/qt/SkinImages.h"
#include "skin/qt/TextCache.h"

class QPainter;

namespace korvan::skin {
struct FontInfo;
class CPaintManagerUI;
class CLabelUI;
}  // namespace korvan::skin

namespace korvan::skin::qt {

class ListScroller;

// What the painter needs besides the tree: the DPI, which control the mouse is over or holds
// down, whose text a native editor shows, and the window's default text colours.
struct PaintState {
    int dpi = 96;
    const CControlUI* hot = nullptr;
    const CControlUI* pushed = nullptr;
    const CControlUI* editing = nullptr;
    const ListScroller* scroller = nullptr;
    Color defaultTextColor = 0xFF000000;
    Color defaultDisabledTextColor = 0xFFA7A6AA;
    Size windowCorner;  // rounded window corners, 96-DPI units (0: square)
};

QColor ToQColor(Color argb);
// A colour attribute the control keeps as text (hotbkcolor, selectedtextcolor ...).
std::optional<Color> CustomColor(const CControlUI& control, std::string_view name);
// The font of an id for the control's window at `dpi` (-1: the default font).
QFont SkinFont(const CControlUI& control, int fontId, int dpi);
// The same font's description (null when the window and the skin have none), and its QFont.
const FontInfo* SkinFontInfo(const CControlUI& control, int fontId);
QFont ToQFont(const FontInfo* info, int dpi);
// Draws text with the skin's alignment flags (align::...), clipped to `bounds`.
void DrawSkinText(QPainter& painter, const QRect& bounds, const std::string& text,
                  const QFont& font, QColor color, unsigned style);

class SkinPainter {
  public:
    // Paints controls of exactly that class instead of the standard look (children are still
    // painted by the painter); ahead of ControlPainterRegistry's painter for the class. Return
    // false to fall back to the standard look.
    using ClassPainter =
        std::function<bool(QPainter&, CControlUI&, const PaintState&, SkinPainter&)>;
    void SetClassPainter(std::string className, ClassPainter painter);

    // Paints a whole window of `area`: the base under the tree (transparent outside rounded
    // corners), then the tree. `clip` limits the work to a damaged area.
    void PaintWindow(QPainter& painter, CControlUI& root, const PaintState& state,
                     const QRect& area, const QRect& clip);
    // Paints the window's tree; `clip` limits the work to a damaged area.
    void PaintTree(QPainter& painter, CControlUI& root, const PaintState& state, const QRect& clip);
    void PaintControl(QPainter& painter, CControlUI& control, const PaintState& state,
                      const QRect& clip);
    // One row of a list or drop-down, in `bounds`, with the owner's item look.
    void PaintListRow(QPainter& painter, CControlUI& row, const ListInfo& info, const QRect& bounds,
                      bool hot, bool selected, const PaintState& state);
    bool DrawImage(QPainter& painter, const QRect& bounds, std::string_view description, int dpi);
    // A label's text in its colour, font, padding and alignment (for custom looks).
    void PaintText(QPainter& painter, const CLabelUI& label, Color color, const PaintState& state);
    ImageCache& Images() { return images_; }

  private:
    void PaintBody(QPainter& painter, CControlUI& control, const PaintState& state);
    void PaintBackground(QPainter& painter, const CControlUI& control, Color bk,
                         const PaintState& state);
    void PaintBorder(QPainter& painter, const CControlUI& control, const PaintState& state);
    void PaintLabelText(QPainter& painter, const CLabelUI& label, Color color,
                        const std::string& text, const PaintState& state, int indent = 0);
    void PaintButton(QPainter& painter, CControlUI& control, const PaintState& state);
    void PaintEdit(QPainter& painter, CControlUI& control, const PaintState& state);
    void PaintCombo(QPainter& painter, CControlUI& control, const PaintState& state);
    void PaintProgress(QPainter& painter, CControlUI& control, const PaintState& state);
    void PaintPalette(QPainter& painter, CControlUI& control, const PaintState& state);
    void PaintBusy(QPainter& painter, CControlUI& control, const PaintState& state);
    void PaintScrollThumb(QPainter& painter, const CListBaseUI& list, const PaintState& state);
    bool PaintCustom(QPainter& painter, CControlUI& control, const PaintState& state);

    ImageCache images_;
    BorderCache borders_;
    TextCache texts_;
    // The damaged part of the control being painted, where known.
    std::optional<QRect> clip_;
    class ClipScope {
      public:
        ClipScope(std::optional<QRect>& slot, std::optional<QRect> clip);
        ~ClipScope();
        ClipScope(const ClipScope&) = delete;
        ClipScope& operator=(const ClipScope&) = delete;

      private:
        std::optional<QRect>& slot_;
        std::optional<QRect> outer_;
    };
    std::vector<std::pair<std::string, ClassPainter>> classPainters_;
};

}  // namespace korvan::skin::qt
