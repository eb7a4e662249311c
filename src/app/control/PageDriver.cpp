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
    if (skin::CPaintManagerUI* manager = control.GetManager())
        manager->SendNotify(&control, type, wParam);
}

skin::CControlUI* FindIn(skin::CControlUI& control, std::string_view name) {
    if (control.GetName() == name) return &control;
    if (auto* container = dynamic_cast<skin::CContainerUI*>(&control)) {
        for (int i = 0; i < container->GetCount(); ++i) {
            if (skin::CControlUI* child = container->GetItemAt(i))
                if (skin::CControlUI* found = FindIn(*child, name)) return found;
        }
    }
    return nullptr;
}

// A page behind another tab is hidden by its tab layout alone. For the length of one input it is
// shown to the controls' own checks, as a person's input finds it on screen; then the tab
// layout's choice is put back.
class ShownForInput {
  public:
    explicit ShownForInput(skin::CControlUI& page)
        : page_(page), lent_(page.IsVisibleFlag() && !page.IsVisible()) {
        if (lent_) page_.SetInternVisible(true);
    }
    ~ShownForInput() {
        if (!lent_) return;
        const skin::CControlUI* parent = page_.GetParent();
        const auto* tabs = dynamic_cast<const skin::CTabLayoutUI*>(parent);
        const bool shown =
            tabs ? tabs->IsVisible() && tabs->GetItemIndex(&page_) == tabs->GetCurSel()
                 : parent && parent->IsVisible();
        page_.SetInternVisible(shown);
    }
    ShownForInput(const ShownForInput&) = delete;
    ShownForInput& operator=(const ShownForInput&) = delete;

  private:
    skin::CControlUI& page_;
    bool lent_;
};

}  // namespace

skin::CControlUI* PageDriver::Find(std::string_view name) const {
    return FindIn(page_, name);
}

bool PageDriver::Usable(std::string_view name) const {
    const ShownForInput shown(page_);
    const skin::CControlUI* control = Find(name);
    return control && control->IsVisible() && control->IsEnabled();
}

bool PageDriver::Click(std::string_view name) {
    const ShownForInput shown(page_);
    skin::CControlUI* control = Find(name);
    return control && Usable(name) && control->Activate();
}

bool PageDriver::Check(std::string_view name, bool on) {
    const ShownForInput shown(page_);
    auto* option = Find<skin::COptionUI>(name);
    if (!option || !Usable(name)) return false;
    if (option->IsSelected() == on) return true;
    return option->Activate() && option->IsSelected() == on;
}

bool PageDriver::Choose(std::string_view name, int index) {
    const ShownForInput shown(page_);
    auto* list = Find<skin::CListBaseUI>(name);
    if (!list || !Usable(name)) return false;
    if (index < 0 || index >= list->GetCount()) return false;
    return list->SelectItem(index, false, true);
}

bool PageDriver::Slide(std::string_view name, int value) {
    const ShownForInput shown(page_);
    auto* slider = Find<skin::CSliderUI>(name);
    if (!slider || !Usable(name)) return false;
    const int before = slider->GetValue();
    slider->SetValue(value);
    if (slider->GetValue() != before)
        NotifyFrom(*slider, skin::notify::kValueChanged,
                   static_cast<skin::WPARAM>(slider->GetValue()));
    return slider->GetValue() == value;
}

bool PageDriver::Type(std::string_view name, std::string text) {
    const ShownForInput shown(page_);
    auto* edit = Find<skin::CEditUI>(name);
    if (!edit || !Usable(name) || edit->IsReadOnly()) return false;
    edit->SetText(std::move(text));
    NotifyFrom(*edit, skin::notify::kTextChanged);
    NotifyFrom(*edit, skin::notify::kKillFocus);
    return true;
}

bool PageDriver::PickColour(std::string_view name, std::uint32_t argb) {
    const ShownForInput shown(page_);
    auto* palette = Find<skin::CColorPaletteUI>(name);
    if (!palette || !Usable(name)) return false;
    palette->SetSelectColor(argb);
    NotifyFrom(*palette, skin::notify::kColorChanged, static_cast<skin::WPARAM>(argb));
    return true;
}

}  // namespace korvan::app::control
