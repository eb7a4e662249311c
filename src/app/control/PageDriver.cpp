/*
 * Drives a page's controls by name the way a person's input does. Find searches the page's control
 * tree for the first control with the name. Usable checks that control's own visibility flags, the
 * selected tab of each enclosing tab layout up to the page, and its enabled state. Each action
 * checks Usable before it touches anything and returns false when it refuses. Otherwise it changes
 * the control's state and sends the matching notification through the control's paint manager, so
 * the window's handlers react as they would to real input.
 */
#include "app/control/PageDriver.h"

#include "skin/ColorPalette.h"
#include "skin/Containers.h"
#include "skin/Edit.h"
#include "skin/Labels.h"
#include "skin/List.h"
#include "skin/PaintManager.h"
#include "skin/Slider.h"

namespace korvan::app::control {

namespace {

// The notification a person's input sends from the control.
void NotifyFrom(skin::CControlUI& control, std::string_view type, skin::WPARAM wParam = 0) {
    // A control with no paint manager sends nothing, but the caller's state change has already
    // happened.
    if (skin::CPaintManagerUI* manager = control.GetManager())
        manager->SendNotify(&control, type, wParam);
}

// Pre-order, depth-first search: the control itself, then each child of a container in index
// order. The first match wins, so a later or deeper control with the same name is never returned.
skin::CControlUI* FindIn(skin::CControlUI& control, std::string_view name) {
    if (control.GetName() == name) return &control;
    // Only containers are descended into; every other control is a leaf here.
    if (auto* container = dynamic_cast<skin::CContainerUI*>(&control)) {
        for (int i = 0; i < container->GetCount(); ++i) {
            if (skin::CControlUI* child = container->GetItemAt(i))
                if (skin::CControlUI* found = FindIn(*child, name)) return found;
        }
    }
    return nullptr;
}

// Shown as the page lays it out: its own flags and the tabs of the page, not whether the page
// itself is on screen.
bool ShownInPage(const skin::CControlUI& control, const skin::CControlUI& page) {
    // Walks from the control up through its parents and stops before the page, so the page's own
    // flag is never checked.
    for (const skin::CControlUI* c = &control; c != nullptr && c != &page; c = c->GetParent()) {
        if (!c->IsVisibleFlag()) return false;
        const auto* tab = dynamic_cast<const skin::CTabLayoutUI*>(c->GetParent());
        // A child of a tab layout counts as hidden unless it is that tab's current selection, for
        // example a control on the second tab while the first is selected.
        if (tab && tab->GetItemAt(tab->GetCurSel()) != c) return false;
    }
    return true;
}

// What a click does to a button or an option, without asking whether the window shows it.
bool Press(skin::CControlUI& control) {
    auto* button = dynamic_cast<skin::CButtonUI*>(&control);
    // Anything that is not a button is refused without a notification.
    if (!button) return false;
    // The click is notified before the option's selection is changed.
    NotifyFrom(control, skin::notify::kClick);
    if (auto* option = dynamic_cast<skin::COptionUI*>(&control))
        option->Selected(option->GetGroup().empty() ? !option->IsSelected() : true);
    return true;
}

}  // namespace

skin::CControlUI* PageDriver::Find(std::string_view name) const {
    return FindIn(page_, name);
}

bool PageDriver::Usable(std::string_view name) const {
    const skin::CControlUI* control = Find(name);
    return control && ShownInPage(*control, page_) && control->IsEnabled();
}

bool PageDriver::Click(std::string_view name) {
    skin::CControlUI* control = Find(name);
    // Find runs here and again inside Usable, and both calls return the same first match.
    return control && Usable(name) && Press(*control);
}

bool PageDriver::Check(std::string_view name, bool on) {
    auto* option = Find<skin::COptionUI>(name);
    if (!option || !Usable(name)) return false;
    // Already in the wanted state: no click and no notification, and the call succeeds.
    if (option->IsSelected() == on) return true;
    // Success needs the press to leave the option as asked. Asking a grouped, selected option to
    // turn off sends a click, selects it again, and returns false.
    return Press(*option) && option->IsSelected() == on;
}

bool PageDriver::Choose(std::string_view name, int index) {
    auto* list = Find<skin::CListBaseUI>(name);
    if (!list || !Usable(name)) return false;
    // An out-of-range index, negative or at least the item count, is refused before any selection.
    if (index < 0 || index >= list->GetCount()) return false;
    return list->SelectItem(index, false, true);
}

bool PageDriver::Slide(std::string_view name, int value) {
    auto* slider = Find<skin::CSliderUI>(name);
    if (!slider || !Usable(name)) return false;
    const int before = slider->GetValue();
    slider->SetValue(value);
    // The notification is sent only when the slider's value actually moved, and it carries the
    // value the slider holds.
    if (slider->GetValue() != before)
        NotifyFrom(*slider, skin::notify::kValueChanged,
                   static_cast<skin::WPARAM>(slider->GetValue()));
    // True only when the slider ends up holding exactly the requested value.
    return slider->GetValue() == value;
}

bool PageDriver::Type(std::string_view name, std::string text) {
    auto* edit = Find<skin::CEditUI>(name);
    // A read-only edit refuses just as a disabled one does.
    if (!edit || !Usable(name) || edit->IsReadOnly()) return false;
    edit->SetText(std::move(text));
    // The text change is followed by the loss of focus, as when a person types and leaves the
    // field. Handlers that act on leaving therefore see the new text.
    NotifyFrom(*edit, skin::notify::kTextChanged);
    NotifyFrom(*edit, skin::notify::kKillFocus);
    return true;
}

bool PageDriver::PickColour(std::string_view name, std::uint32_t argb) {
    auto* palette = Find<skin::CColorPaletteUI>(name);
    if (!palette || !Usable(name)) return false;
    palette->SetSelectColor(argb);
    // The colour is stored on the palette and also passed in the notification's wParam.
    NotifyFrom(*palette, skin::notify::kColorChanged, static_cast<skin::WPARAM>(argb));
    return true;
}

}  // namespace korvan::app::control
