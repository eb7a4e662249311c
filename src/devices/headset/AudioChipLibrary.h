#pragma once
// The audio configuration library loaded from a file at run time. A library that cannot be
// loaded, or lacks an entry point the program calls, is refused with a reason and never called.
#include <filesystem>
#include <memory>
#include <string>

#include "devices/headset/AudioChip.h"
#include "platform/SharedLibrary.h"

namespace korvan::devices {

// The library's file: in the SDK folder of the shipped data (the build tree), else in the
// install's lib/korvan-k7/SDK beside the data's share/korvan-k7.
std::filesystem::path AudioChipLibraryPath(const std::filesystem::path& programData);

class AudioChipLibrary final : public IAudioChip {
  public:
    struct Loaded {
        std::unique_ptr<AudioChipLibrary> library;  // null when refused
        std::string refusal;                        // why, when refused
    };
    static Loaded Load(const std::filesystem::path& file);

  private:
    using Handle = std::unique_ptr<platform::SharedLibrary>;
    struct EntryPoints {
        ConfLibInitFn confLibInit = nullptr;
        ConfLibUnInitFn confLibUnInit = nullptr;
        CreateDeviceListFn createDeviceList = nullptr;
        GetDeviceCountFn getDeviceCount = nullptr;
        GetDeviceByIdFn getDeviceById = nullptr;
        PropertyControlFn propertyControl = nullptr;
    };
    struct Token {
        explicit Token() = default;
    };

  public:
    // Only Load makes one.
    AudioChipLibrary(Token, Handle handle, const EntryPoints& entries)
        : handle_(std::move(handle)), entries_(entries) {}

    // Ends the library's session (when ConfLibInit succeeded), then unloads it.
    ~AudioChipLibrary() override;
    AudioChipLibrary(const AudioChipLibrary&) = delete;
    AudioChipLibrary& operator=(const AudioChipLibrary&) = delete;

    int ConfLibInit() override;
    int CreateDeviceList() override;
    std::uint32_t GetDeviceCount(DataFlow flow) override;
    AudioDeviceRecord GetDeviceById(DataFlow flow, std::uint32_t index) override;
    int ReadProperty(const AudioDeviceRecord& device, std::wstring_view property,
                     const PropertyParameter& parameter, std::string& text) override;
    int WriteProperty(const AudioDeviceRecord& device, std::wstring_view property,
                      const PropertyValue& value, const PropertyParameter& parameter) override;

  private:
    int Call(const AudioDeviceRecord& device, std::wstring_view property, char* value,
             const PropertyParameter& parameter, int operation);

    Handle handle_;
    EntryPoints entries_;
    bool initialised_ = false;
};

}  // namespace korvan::devices
