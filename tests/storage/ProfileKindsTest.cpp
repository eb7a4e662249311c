// A profile carries no product name: the members of its device entry tell whose it is.
#include <gtest/gtest.h>

#include <json/reader.h>

#include "TempFolder.h"
#include "storage/JsonFileHelper.h"
#include "storage/ProfileKinds.h"

namespace korvan::storage {
namespace {

using catalog::Product;

Json::Value Parse(const char* text) {
    Json::Value value;
    Json::Reader().parse(text, value);
    return value;
}

// Each shipped factory profile is read from the shipped data folder by its product's catalog name
// plus ".Json". For every pair of products, it must fit only when the device is its own product,
// so one factory file that another product accepts fails here.
TEST(ProfileKindsTest, EachFactoryProfileFitsItsOwnProductOnly) {
    const JsonFileHelper files;
    for (Product data : catalog::kProducts) {
        const auto name = std::string(catalog::Facts(data).name) + ".Json";
        const auto document = files.ReadJsonFile(test::ShippedData() / name, FileRole::Shipped);
        ASSERT_TRUE(document.result) << name;
        for (Product device : catalog::kProducts)
            EXPECT_EQ(ProfileFitsProduct(document.value, device), data == device)
                << name << " into " << catalog::Facts(device).name;
    }
}

// An absent Device array, an empty one, a non-object element and an element holding only an
// unrecognised member give no evidence about whose profile it is, so each of these must fit every
// product.
TEST(ProfileKindsTest, EntriesThatSayNothingFitEveryProduct) {
    const char* cases[] = {
        R"({"profilename":"a","profileUUID":"b"})",
        R"({"profilename":"a","profileUUID":"b","Device":[]})",
        R"({"profilename":"a","profileUUID":"b","Device":[7]})",
        R"({"profilename":"a","profileUUID":"b","Device":[{"SomethingNew":1}]})",
    };
    for (const char* text : cases)
        for (Product device : catalog::kProducts)
            EXPECT_TRUE(ProfileFitsProduct(Parse(text), device)) << text;
}

// The entry mixes keyboard members with a DPIStages member. That one member is enough to refuse it
// for the keyboard, while the mouse still accepts the whole entry.
TEST(ProfileKindsTest, OneForeignMemberIsEnough) {
    const Json::Value keyboardWithDpi =
        Parse(R"({"Device":[{"LightInfo":{},"KeyList":[],"DPIStages":{}}]})");
    EXPECT_FALSE(ProfileFitsProduct(keyboardWithDpi, Product::Keyboard));
    EXPECT_TRUE(ProfileFitsProduct(keyboardWithDpi, Product::Mouse));
}

}  // namespace
}  // namespace korvan::storage
