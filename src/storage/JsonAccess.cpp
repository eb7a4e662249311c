#include "storage/JsonAccess.h"

#include <limits>

namespace korvan::storage::json {
namespace {

const Json::Value& Null() {
    static const Json::Value null;
    return null;
}

}  // namespace

const Json::Value& Member(const Json::Value& object, const char* key) {
    if (!object.isObject()) return Null();
    const Json::Value* found = object.find(key, key + std::char_traits<char>::length(key));
    return found ? *found : Null();
}

const Json::Value& Element(const Json::Value& array, Json::ArrayIndex index) {
    if (!array.isArray() || index >= array.size()) return Null();
    return array[index];
}

const Json::Value& Element(const Json::Value& array, int index) {
    if (index < 0) return Null();
    return Element(array, static_cast<Json::ArrayIndex>(index));
}

bool IsNumber(const Json::Value& value) {
    return value.isNumeric() || value.isBool();
}

std::int64_t ToInt64(const Json::Value& value, std::int64_t fallback) {
    if (value.isBool()) return value.asBool() ? 1 : 0;
    if (value.isInt64()) return value.asInt64();
    if (value.isUInt64()) return std::numeric_limits<std::int64_t>::max();
    if (value.isDouble()) {
        const double d = value.asDouble();
        if (d != d) return fallback;
        if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
        if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(d);
    }
    return fallback;
}

int ToInt(const Json::Value& value, int fallback) {
    if (!IsNumber(value)) return fallback;
    const std::int64_t v = ToInt64(value, fallback);
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

bool ToBool(const Json::Value& value, bool fallback) {
    if (value.isBool()) return value.asBool();
    if (value.isDouble()) return value.asDouble() != 0.0;
    if (value.isNumeric()) return ToInt64(value) != 0;
    return fallback;
}

std::string ToString(const Json::Value& value, const std::string& fallback) {
    return value.isString() ? value.asString() : fallback;
}

std::string ToText(const Json::Value& value) {
    if (value.isString()) return value.asString();
    if (IsNumber(value)) return std::to_string(ToInt64(value));
    return std::string();
}

Json::Value AsObject(Json::Value value) {
    return value.isObject() ? value : Json::Value(Json::objectValue);
}

Json::Value& WritableMember(Json::Value& object, const char* key) {
    if (!object.isObject()) object = Json::Value(Json::objectValue);
    return object[key];
}

Json::Value* WritableElement(Json::Value& array, Json::ArrayIndex index) {
    if (index > kMaxWriteIndex) return nullptr;
    if (!array.isArray()) array = Json::Value(Json::arrayValue);
    return &array[index];
}

}  // namespace korvan::storage::json
