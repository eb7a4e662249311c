#pragma once
// Several HID backends seen as one: the listing joins theirs, every other call goes to the
// backend that owns the path.
#include <memory>
#include <vector>

#include "platform/hid/HidBackend.h"

namespace korvan::platform {

class CompositeHidBackend final : public IHidBackend {
  public:
    explicit CompositeHidBackend(std::vector<std::shared_ptr<IHidBackend>> backends);

    // Fails only when every backend failed to list.
    std::optional<std::vector<std::string>> Enumerate() override;
    bool Owns(std::string_view path) const override;
    std::unique_ptr<IHidHandle> Open(const std::string& path, OpenAccess access) override;
    std::optional<std::uint64_t> Instance(const std::string& path) override;
    bool AccessDenied(const std::string& path) override;
    std::optional<HidInterfaceInfo> Describe(const std::string& path) override;
    // Every backend's folders; none when one backend has none.
    std::vector<HotplugFolder> HotplugFolders() const override;

  private:
    IHidBackend* OwnerOf(std::string_view path) const;

    std::vector<std::shared_ptr<IHidBackend>> backends_;
};

// hidraw, and beside it the simulator bridge when asked for. The program and the tools build
// their backend with it and hand it down; nothing picks a backend on its own.
std::shared_ptr<IHidBackend> MakeHidBackend(bool withSimulator);

}  // namespace korvan::platform
