#include "devices/headset/AudioChipLibrary.h"

#include <cstring>

namespace korvan::devices {
namespace {

using Buffer = std::array<char, AUDIOCHIP_BUFFER_SIZE>;

template <typename Fn>
void Resolve(const platform::SharedLibrary& library, const char* name, Fn& entry,
             std::string& missing) {
    entry = reinterpret_cast<Fn>(library.Symbol(name));
    if (!entry && missing.empty()) missing = name;
}

void FillParameter(const PropertyParameter& parameter, Buffer& buffer) {
    if (const auto* channel = std::get_if<std::int32_t>(&parameter)) {
        std::memcpy(buffer.data(), channel, sizeof *channel);
    } else if (const auto* record = std::get_if<std::array<std::int32_t, 3>>(&parameter)) {
        std::memcpy(buffer.data(), record->data(), sizeof *record);
    }
}

}  // namespace

std::filesystem::path AudioChipLibraryPath(const std::filesystem::path& programData) {
    constexpr const char* kFile = "libkorvan-audiochip.so";
    const auto beside = programData / "SDK" / kFile;
    // An install: <prefix>/share/korvan-k7 holds the data, <prefix>/lib/korvan-k7/SDK the library.
    const auto installed =
        programData.parent_path().parent_path() / "lib" / "korvan-k7" / "SDK" / kFile;
    std::error_code ec;
    if (!std::filesystem::exists(beside, ec) && std::filesystem::exists(installed, ec))
        return installed;
    return beside;
}

AudioChipLibrary::Loaded AudioChipLibrary::Load(const std::filesystem::path& file) {
    auto opened = platform::SharedLibrary::Open(file);
    if (!opened.library)
        return {nullptr,
                "the audio library " + file.string() + " could not be loaded: " + opened.error};
    const platform::SharedLibrary& library = *opened.library;
    EntryPoints entries;
    std::string missing;
    Resolve(library, "ConfLibInit", entries.confLibInit, missing);
    Resolve(library, "ConfLibUnInit", entries.confLibUnInit, missing);
    Resolve(library, "CreateDeviceList", entries.createDeviceList, missing);
    Resolve(library, "GetDeviceCount", entries.getDeviceCount, missing);
    Resolve(library, "GetDeviceById", entries.getDeviceById, missing);
    Resolve(library, "PropertyControl", entries.propertyControl, missing);
    if (!missing.empty())
        return {nullptr, "the audio library " + file.string() + " has no entry point " + missing};
    return {std::make_unique<AudioChipLibrary>(Token{}, std::move(opened.library), entries), {}};
}

AudioChipLibrary::~AudioChipLibrary() {
    if (initialised_) entries_.confLibUnInit();
}

int AudioChipLibrary::ConfLibInit() {
    const int result = entries_.confLibInit();
    initialised_ = initialised_ || result == AUDIOCHIP_OK;
    return result;
}

int AudioChipLibrary::CreateDeviceList() {
    return entries_.createDeviceList();
}

std::uint32_t AudioChipLibrary::GetDeviceCount(DataFlow flow) {
    std::uint32_t count = 0;
    if (entries_.getDeviceCount(static_cast<int>(flow), &count) != AUDIOCHIP_OK) return 0;
    return count;
}

AudioDeviceRecord AudioChipLibrary::GetDeviceById(DataFlow flow, std::uint32_t index) {
    AudioDeviceRecord record{};
    entries_.getDeviceById(static_cast<int>(flow), index, &record);
    return record;
}

int AudioChipLibrary::Call(const AudioDeviceRecord& device, std::wstring_view property, char* value,
                           const PropertyParameter& parameter, int operation) {
    const std::wstring name(property);  // the library wants it terminated
    Buffer parameterBuffer{};
    FillParameter(parameter, parameterBuffer);
    void* valuePointer = value;
    void* parameterPointer = parameterBuffer.data();
    const bool hasParameter = !std::holds_alternative<std::monostate>(parameter);
    return entries_.propertyControl(device, name.c_str(), &valuePointer,
                                    hasParameter ? &parameterPointer : nullptr, operation);
}

int AudioChipLibrary::ReadProperty(const AudioDeviceRecord& device, std::wstring_view property,
                                   const PropertyParameter& parameter, std::string& text) {
    Buffer value{};
    const int result = Call(device, property, value.data(), parameter, AUDIOCHIP_READ);
    if (result == AUDIOCHIP_OK) text.assign(value.data(), strnlen(value.data(), value.size()));
    return result;
}

int AudioChipLibrary::WriteProperty(const AudioDeviceRecord& device, std::wstring_view property,
                                    const PropertyValue& value,
                                    const PropertyParameter& parameter) {
    Buffer buffer{};
    std::visit([&](auto number) { std::memcpy(buffer.data(), &number, sizeof number); }, value);
    return Call(device, property, buffer.data(), parameter, AUDIOCHIP_WRITE);
}

}  // namespace korvan::devices
