#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/DebugLog.h"
#include "skin/DialogBuilder.h"
#include "skin/Layout.h"
#include "skin/MessageLoop.h"
#include "skin/PaintManager.h"
#include "skin/ResourceManager.h"

using namespace korvan::skin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    static VirtualMessageLoop loop;
    CPaintManagerUI::SetMessageLoop(&loop);
    auto& resources = CResourceManager::GetInstance();
    // Sub-layouts named by the input resolve into a folder that does not exist.
    resources.SetResourcePath("/nonexistent-skin-folder");
    resources.LoadResourceXml(input);
    resources.LoadLanguageXml(input);

    // The input as layout text (forced to start like XML so it is never taken as a file name).
    std::string layout = "<" + std::string(input.substr(input.empty() || input[0] != '<' ? 0 : 1));
    CPaintManagerUI pm;
    CDialogBuilder builder;
    auto root = builder.Create(layout, nullptr, &pm);
    if (root) {
        pm.AttachDialog(std::move(root));
        pm.SetClientSize({800, 572});
        pm.SetDPI(144);
        pm.FindControl("root");
        pm.FindSubControlsByClass(nullptr, "Option");
        pm.GetRoot()->FindControl([](CControlUI& c) {
            c.GetText();
            c.UserClick();
            return false;
        });
        loop.RunPending();
    }
    resources.Reset();
    return 0;
}
