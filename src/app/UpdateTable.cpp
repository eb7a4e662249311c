#include "app/UpdateTable.h"

#include <cstdio>

namespace korvan::app {

namespace {

struct BuiltInRow {
    catalog::Product product;
    const char* model;
    const char* shortName;
    const char* nameKey;
};
// The products' firmware as the maker names it.
constexpr std::array<BuiltInRow, catalog::kProductCount> kDeviceRows = {{
    {catalog::Product::Keyboard, "K7-KB", "K7", "kb_device_name_text"},
    {catalog::Product::Mouse, "K7-MS", "M7", "ms_device_name_text"},
    {catalog::Product::MousePad, "K7-MP", "P7", "hard_mp_device_name_text"},
    {catalog::Product::Headset, "HS6533", "H7", "hd_device_name_text"},
}};

}  // namespace

const UpdateStateLook& LookOf(UpdateState state) {
    const auto at = static_cast<std::size_t>(state);
    return kUpdateStateLooks[at < kUpdateStateLooks.size() ? at : 0];
}

bool StateAllowsClosing(UpdateState state) {
    return state < UpdateState::DownloadWait || state > UpdateState::Installing;
}

const UpdatePageLook& LookOf(UpdatePageStatus status) {
    const auto at = static_cast<std::size_t>(status);
    return kUpdatePageLooks[at < kUpdatePageLooks.size() ? at : 0];
}

std::uint32_t ApplicationVersionNumber(std::string_view versionText) {
    std::uint32_t number = 0;
    bool digits = false;
    for (char c : versionText) {
        if (c == '.') continue;
        if (c < '0' || c > '9' || number > 99'999'999) return 0;
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
        digits = true;
    }
    return digits ? number : 0;
}

std::string RevisionText(std::uint16_t bcd) {
    char text[16];
    std::snprintf(text, sizeof text, "%X.%02X", bcd >> 8, bcd & 0xFF);
    return text;
}

UpdateTable::UpdateTable(std::string_view applicationVersion) {
    for (const BuiltInRow& row : kDeviceRows) {
        rows_.push_back(UpdateRow{.kind = static_cast<int>(catalog::Facts(row.product).kind),
                                  .vendor = "KORVAN",
                                  .model = row.model,
                                  .shortName = row.shortName,
                                  .nameKey = row.nameKey});
    }
    rows_.push_back(UpdateRow{.kind = 0,
                              .vendor = "KORVAN",
                              .model = "K7-APP",
                              .shortName = "KORVAN K7",
                              .nameKey = "update_app_name_text",
                              .installed = ApplicationVersionNumber(applicationVersion),
                              .installedText = std::string(applicationVersion)});
}

void UpdateTable::SetDeviceVersion(catalog::Product product, std::uint16_t bcd) {
    for (std::size_t i = 0; i < kDeviceRows.size(); ++i) {
        if (kDeviceRows[i].product != product) continue;
        rows_[i].installed = bcd;
        rows_[i].installedText = bcd != 0 ? RevisionText(bcd) : std::string();
    }
}

std::vector<UpdateRow> UpdateTable::KnownRows() const {
    std::vector<UpdateRow> known;
    for (const UpdateRow& row : rows_) {
        if (row.installed != 0) known.push_back(row);
    }
    return known;
}

}  // namespace korvan::app
