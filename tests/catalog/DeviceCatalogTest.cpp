#include "catalog/DeviceCatalog.h"

#include <gtest/gtest.h>

namespace korvan::catalog {
namespace {

TEST(DeviceCatalog, EveryProductIsReachedThroughItsInterfaceRows) {
    for (const ProductFacts& facts : kProductFacts) {
        SCOPED_TRACE(std::string(facts.name));
        int commandRows = 0;
        for (const InterfaceRow& row : kInterfaceRows) {
            if (row.kind != facts.kind) continue;
            EXPECT_EQ(row.vendorId, facts.vendorId);
            EXPECT_EQ(row.productId, facts.productId);
            if (row.role == InterfaceRole::Command) ++commandRows;
            // A receiver route exists exactly where the product has a receiver kind.
            EXPECT_EQ(row.partner.has_value(), facts.receiverKind.has_value());
            if (row.partner) {
                EXPECT_EQ(kInterfaceRows[*row.partner].kind, facts.receiverKind);
            }
        }
        EXPECT_EQ(commandRows, 1);
        EXPECT_EQ(ProductOfKind(facts.kind), facts.product);
        if (facts.receiverKind) {
            EXPECT_EQ(ProductOfKind(*facts.receiverKind), facts.product);
        }
    }
}

TEST(DeviceCatalog, LooksUpProductsByIdsKindAndName) {
    struct Case {
        std::uint16_t vendor, product, kind;
        const char* name;  // nullptr: no product
    };
    for (const Case c : {Case{0x320F, 0x5055, 1, "keyboard"}, Case{0x0C76, 0x1630, 7, "HD"},
                         Case{0x320F, 0x50EF, 2, "mouse"}, Case{0x320F, 0x1004, 3, "MousePad"},
                         Case{0x320F, 0x5088, 9, nullptr}, Case{0x320F, 0x5055, 2, nullptr}}) {
        const ProductFacts* facts = FindProduct(c.vendor, c.product, c.kind);
        if (!c.name) {
            EXPECT_EQ(facts, nullptr) << c.kind;
            continue;
        }
        ASSERT_NE(facts, nullptr) << c.name;
        EXPECT_EQ(facts->name, c.name);
        EXPECT_EQ(ParseProduct(c.name), facts->product);
        EXPECT_EQ(ParseProduct(facts->previewName), facts->product);
    }
    EXPECT_EQ(Facts(Product::Keyboard).keyButtons, 170);
    EXPECT_EQ(ProductOfKind(std::uint16_t{9}), Product::Keyboard);
    EXPECT_EQ(ProductOfKind(std::uint16_t{6}), Product::Mouse);
    EXPECT_FALSE(ProductOfKind(std::uint16_t{5}));
    EXPECT_FALSE(ParseProduct("trackball"));
}

}  // namespace
}  // namespace korvan::catalog
