#include "platform/hid/CompositeHidBackend.h"

#include "platform/hid/DevsimBridgeBackend.h"
#include "platform/hid/HidrawBackend.h"

namespace korvan::platform {

CompositeHidBackend::CompositeHidBackend(std::vector<std::shared_ptr<IHidBackend>> backends)
    : backends_(std::move(backends)) {}

std::optional<std::vector<std::string>> CompositeHidBackend::Enumerate() {
    std::vector<std::string> paths;
    bool any = backends_.empty();
    for (const auto& backend : backends_) {
        if (auto listed = backend->Enumerate()) {
            any = true;
            paths.insert(paths.end(), listed->begin(), listed->end());
        }
    }
    if (!any) return std::nullopt;
    return paths;
}

IHidBackend* CompositeHidBackend::OwnerOf(std::string_view path) const {
    for (const auto& backend : backends_)
        if (backend->Owns(path)) return backend.get();
    return nullptr;
}

std::vector<HotplugFolder> CompositeHidBackend::HotplugFolders() const {
    std::vector<HotplugFolder> all;
    for (const auto& backend : backends_) {
        std::vector<HotplugFolder> folders = backend->HotplugFolders();
        // A backend that cannot be watched is found only by listing: so is everything.
        if (folders.empty()) return {};
        all.insert(all.end(), folders.begin(), folders.end());
    }
    return all;
}

bool CompositeHidBackend::Owns(std::string_view path) const {
    return OwnerOf(path) != nullptr;
}

std::unique_ptr<IHidHandle> CompositeHidBackend::Open(const std::string& path, OpenAccess access) {
    IHidBackend* owner = OwnerOf(path);
    return owner ? owner->Open(path, access) : nullptr;
}

std::optional<std::uint64_t> CompositeHidBackend::Instance(const std::string& path) {
    IHidBackend* owner = OwnerOf(path);
    return owner ? owner->Instance(path) : std::nullopt;
}

bool CompositeHidBackend::AccessDenied(const std::string& path) {
    IHidBackend* owner = OwnerOf(path);
    return owner && owner->AccessDenied(path);
}

std::optional<HidInterfaceInfo> CompositeHidBackend::Describe(const std::string& path) {
    IHidBackend* owner = OwnerOf(path);
    return owner ? owner->Describe(path) : std::nullopt;
}

std::shared_ptr<IHidBackend> MakeHidBackend(bool withSimulator) {
    std::vector<std::shared_ptr<IHidBackend>> backends{std::make_shared<HidrawBackend>()};
    if (withSimulator)
        backends.push_back(
            std::make_shared<DevsimBridgeBackend>(DevsimBridgeBackend::DefaultFolder()));
    return std::make_shared<CompositeHidBackend>(std::move(backends));
}

}  // namespace korvan::platform
