// Arbitrary bytes as a picture the user picked and as "main.ini": the picture check never reads
// outside the bytes and accepts nothing outside its limits; an INI file written from what was
// read reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/PictureCheck.h"
#include "storage/IniFile.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    using namespace korvan;
    if (const auto info = app::InspectPicture(bytes)) {
        Require(info->width > 0 && info->height > 0);
        Require(info->width <= app::kMaxPictureSide && info->height <= app::kMaxPictureSide);
        Require(static_cast<long long>(info->width) * info->height <= app::kMaxPicturePixels);
    }
    const storage::IniFile ini = storage::IniFile::Parse(bytes);
    const std::string text = ini.Text();
    Require(storage::IniFile::Parse(text).Text() == text);
    return 0;
}
