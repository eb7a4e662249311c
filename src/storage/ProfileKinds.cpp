/*
 * Decides whether a profile document belongs to a product by matching the member names of its
 * first Device entry against fixed per-product tables. A member is shared when every product keeps
 * it and marking when only some do. Members that no table names are ignored. ProfileFitsProduct
 * rejects an entry holding a member the product lacks. It also rejects an entry of shared members
 * only, when the product has marking members of its own. kMembers is indexed by the product's
 * numeric value, so its order and size must follow catalog::Product and catalog::kProductCount.
 */
#include "storage/ProfileKinds.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "storage/JsonAccess.h"

namespace korvan::storage {
namespace {

using namespace std::string_view_literals;

// The device entry members each product keeps, in catalog order.
constexpr std::array kKeyboardMembers = {"LightInfo"sv,    "LightList"sv,  "AudioLightInfo"sv,
                                         "KeyList"sv,      "SystemStages"sv, "FnKeysetFlag"sv,
                                         "CustomLightMode"sv};
constexpr std::array kMouseMembers = {"LightInfo"sv,   "LightList"sv,    "KeyList"sv,
                                      "SystemStages"sv, "DPIStages"sv,   "ReportStages"sv,
                                      "CorrectInfo"sv};
// The pad keeps only the shared members, so it has no marking member and any entry of shared
// members fits it.
constexpr std::array kPadMembers = {"LightInfo"sv, "LightList"sv};
constexpr std::array kHeadsetMembers = {"LightInfo"sv,         "LightList"sv,
                                        "SystemSetStages"sv,   "EQHzValueInfo"sv,
                                        "CustomEQNameInfo"sv,  "CustomEQHzValueInfo"sv};

// MembersOf indexes this array by the product's value, so the order here must match
// catalog::Product.
constexpr std::array<std::span<const std::string_view>, catalog::kProductCount> kMembers = {
    kKeyboardMembers, kMouseMembers, kPadMembers, kHeadsetMembers};

std::span<const std::string_view> MembersOf(catalog::Product product) {
    return kMembers[static_cast<std::size_t>(product)];
}

bool Keeps(catalog::Product product, std::string_view member) {
    const auto members = MembersOf(product);
    return std::find(members.begin(), members.end(), member) != members.end();
}

// KeptByAny separates claimed members from unknown ones. KeptByAll separates the shared members
// (LightInfo and LightList, found in all four tables) from marking ones.
bool KeptByAny(std::string_view member) {
    return std::any_of(catalog::kProducts.begin(), catalog::kProducts.end(),
                       [member](catalog::Product p) { return Keeps(p, member); });
}

bool KeptByAll(std::string_view member) {
    return std::all_of(catalog::kProducts.begin(), catalog::kProducts.end(),
                       [member](catalog::Product p) { return Keeps(p, member); });
}

}  // namespace

bool ProfileFitsProduct(const Json::Value& document, catalog::Product product) {
    const Json::Value& entry = json::Element(json::Member(document, "Device"), 0);
    // A missing or non-object first entry gives no evidence either way, so the document fits.
    if (!entry.isObject()) return true;
    bool known = false;
    bool marked = false;
    for (const std::string& member : entry.getMemberNames()) {
        if (!KeptByAny(member)) continue;  // carried along untouched
        // One claimed member the product lacks is enough to reject it: EQHzValueInfo in the entry
        // rules out the keyboard.
        if (!Keeps(product, member)) return false;
        known = true;
        if (!KeptByAll(member)) marked = true;
    }
    // A product with members of its own must find one of them: an entry of shared members only
    // (a light-only profile) is another product's when this one keeps more.
    const bool hasOwnMembers = std::any_of(MembersOf(product).begin(), MembersOf(product).end(),
                                           [](std::string_view m) { return !KeptByAll(m); });
    // Example: a LightInfo-only entry checked for the keyboard sets known but not marked, and the
    // keyboard has own members such as KeyList, so it fails. The same entry fits the pad. An entry
    // with no claimed member leaves known false and fits.
    return !(known && hasOwnMembers && !marked);
}

}  // namespace korvan::storage
