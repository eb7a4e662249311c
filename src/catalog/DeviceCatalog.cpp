#include "catalog/DeviceCatalog.h"

namespace korvan::catalog {
namespace {

constexpr bool PartnersNameEachOther() {
    for (std::size_t i = 0; i < kInterfaceRows.size(); ++i) {
        const auto& partner = kInterfaceRows[i].partner;
        if (!partner) continue;
        const InterfaceRow& other = kInterfaceRows.at(*partner);
        if (other.partner != i || other.role != kInterfaceRows[i].role) return false;
    }
    return true;
}
static_assert(PartnersNameEachOther(), "partner rows must name each other and share the role");

constexpr bool FactsInProductOrder() {
    for (std::size_t i = 0; i < kProductFacts.size(); ++i)
        if (static_cast<std::size_t>(kProductFacts[i].product) != i) return false;
    return true;
}
static_assert(FactsInProductOrder(), "facts are indexed by product");

constexpr bool DeviceIndicesArePlaces() {
    std::array<bool, kProductCount> taken{};
    for (const ProductFacts& facts : kProductFacts) {
        const auto place = static_cast<std::size_t>(facts.deviceIndex);
        if (place >= taken.size() || taken[place]) return false;
        taken[place] = true;
    }
    return true;
}
static_assert(DeviceIndicesArePlaces(), "each product has its own place in the device table");

}  // namespace

std::optional<Product> ProductOfKind(InterfaceKind kind) {
    for (const ProductFacts& facts : kProductFacts)
        if (facts.kind == kind || facts.receiverKind == kind) return facts.product;
    return std::nullopt;
}

std::optional<Product> ProductOfKind(std::uint16_t rawKind) {
    return ProductOfKind(static_cast<InterfaceKind>(rawKind));
}

const ProductFacts* FindProduct(std::uint16_t vendorId, std::uint16_t productId,
                                std::uint16_t rawKind) {
    for (const ProductFacts& facts : kProductFacts)
        if (facts.vendorId == vendorId && facts.productId == productId &&
            static_cast<std::uint16_t>(facts.kind) == rawKind)
            return &facts;
    return nullptr;
}

std::optional<Product> ParseProduct(std::string_view name) {
    for (const ProductFacts& facts : kProductFacts)
        if (name == facts.name || name == facts.previewName) return facts.product;
    return std::nullopt;
}

}  // namespace korvan::catalog
