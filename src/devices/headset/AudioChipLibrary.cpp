#include "devices/headset/AudioChipLibrary.h"

#include <cstring>

namespace korvan::devices {
namespace {

using Buffer = std::array<char, AUDIOCHIP_BUFFER_SIZE>;

template <typename Fn>
bool Resolve(void* handle, const char* name, Fn& entry, std::string& missing) {
    entry = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!entry && missing.empty()) missing = name;
    return entry != nullptr;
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
    // dlopen searches the library path for names without a slash; this must be that file.
    const std::string path = std::filesystem::absolute(file).string();
    dlerror();
    Handle handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        const char* error = dlerror();
        return {nullptr, "the audio library " + path +
                             " could not be loaded: " + (error ? error : "unknown error")};
    }
    EntryPoints entries;
    std::string missing;
    Resolve(handle.get(), "ConfLibInit", entries.confLibInit, missing);
    Resolve(handle.get(), "ConfLibUnInit", entries.confLibUnInit, missing);
    Resolve(handle.get(), "CreateDeviceList", entries.createDeviceList, missing);
    Resolve(handle.get(), "GetDeviceCount", entries.getDeviceCount, missing);
    Resolve(handle.get(), "GetDeviceById", entries.getDeviceById, missing);
    Resolve(handle.get(), "PropertyControl", entries.propertyControl, missing);
    if (!missing.empty())
        return {nullptr, "the audio library " + path + " has no entry point " + missing};
    return {std::make_unique<AudioChipLibrary>(Token{}, std::move(handle), entries), {}};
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
