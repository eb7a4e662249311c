/*
 * Keeps one process-wide table that maps element names to functions creating a new control, and
 * fills it with the standard controls when it is built. Every access to the table holds the mutex.
 * CreateControl looks up a name first as written, then in its "C…UI" form. It calls the creator
 * only after the lock is released.
 */
#include "skin/ControlFactory.h"

#include "skin/BusyIndicator.h"

#include "skin/ColorPalette.h"
#include "skin/Containers.h"
#include "skin/Edit.h"
#include "skin/Labels.h"
#include "skin/List.h"
#include "skin/Menu.h"
#include "skin/Slider.h"

namespace korvan::skin {

CControlFactory& CControlFactory::GetInstance() {
    // A function-local static is built once, on the first call, and C++ makes that first build
    // safe across threads.
    static CControlFactory factory;
    return factory;
}

CControlFactory::CControlFactory() {
    RegisterStandard();
}

void CControlFactory::RegisterStandard() {
    // These names are the layout element names, so each element resolves on the first lookup
    // without the "C…UI" retry.
    Register<CControlUI>("Control");
    Register<CContainerUI>("Container");
    Register<CVerticalLayoutUI>("VerticalLayout");
    Register<CHorizontalLayoutUI>("HorizontalLayout");
    Register<CTabLayoutUI>("TabLayout");
    Register<CLabelUI>("Label");
    Register<CTextUI>("Text");
    Register<CButtonUI>("Button");
    Register<COptionUI>("Option");
    Register<CCheckBoxUI>("CheckBox");
    Register<CEditUI>("Edit");
    Register<CRichEditUI>("RichEdit");
    Register<CComboUI>("Combo");
    Register<CListUI>("List");
    Register<CListLabelElementUI>("ListLabelElement");
    Register<CListContainerElementUI>("ListContainerElement");
    Register<CSliderUI>("Slider");
    Register<CProgressUI>("Progress");
    Register<CColorPaletteUI>("ColorPalette");
    Register<CMenuUI>("Menu");
    Register<CMenuElementUI>("MenuElement");
    Register<CBusyIndicatorUI>("BusyIndicator");
}

void CControlFactory::ResetToStandard() {
    {
        std::lock_guard lock(mutex_);
        creators_.clear();
    }
    // Runs after the lock is released because each Register call takes the same non-recursive
    // mutex again.
    RegisterStandard();
}

void CControlFactory::RegisterControl(std::string className, Creator creator) {
    std::lock_guard lock(mutex_);
    creators_[std::move(className)] = std::move(creator);
}

bool CControlFactory::IsRegistered(std::string_view name) const {
    std::lock_guard lock(mutex_);
    // The fallback turns "Slider" into "CSliderUI", so both the element name and the class-name
    // form are found.
    return creators_.contains(name) || creators_.contains("C" + std::string(name) + "UI");
}

std::unique_ptr<CControlUI> CControlFactory::CreateControl(std::string_view name) const {
    Creator creator;
    {
        std::lock_guard lock(mutex_);
        auto it = creators_.find(name);
        if (it == creators_.end()) it = creators_.find("C" + std::string(name) + "UI");
        if (it == creators_.end()) return nullptr;
        // The creator is copied out so it runs without the lock held. A creator can then use the
        // factory itself without blocking.
        creator = it->second;
    }
    // An empty Creator stored under a name gives null, the same as an unknown name.
    return creator ? creator() : nullptr;
}

}  // namespace korvan::skin
