#pragma once
// Which product a profile document was made for, read from the members of its device entry:
// a profile file names no product, but every product keeps a set of members of its own.
#include <json/value.h>

#include "catalog/DeviceCatalog.h"

namespace korvan::storage {

// False when the document's device entry holds a member that only other products keep, or
// lacks every member that marks `product` while holding members of another product. A document
// without a device entry, or with only members no product claims, fits every product.
bool ProfileFitsProduct(const Json::Value& document, catalog::Product product);

}  // namespace korvan::storage
