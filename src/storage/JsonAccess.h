#pragma once
// Type-tolerant access to JSON trees read from files. The JSON library throws when an object
// member is looked up on a number or an array index on an object; stored files are outside
// input, so a member of the wrong type reads as missing and is replaced when written.
#include <json/value.h>

#include <cstdint>
#include <string>

namespace korvan::storage::json {

// Largest array index a write may create: a stored index must not grow a list to gigabytes.
inline constexpr Json::ArrayIndex kMaxWriteIndex = 4096;

// Member `key` of an object; null for a missing member or a value that is not an object.
const Json::Value& Member(const Json::Value& object, const char* key);
// Element `index` of an array; null when out of range or not an array.
const Json::Value& Element(const Json::Value& array, Json::ArrayIndex index);
const Json::Value& Element(const Json::Value& array, int index);

bool IsNumber(const Json::Value& value);
// The integer value of a number or boolean (reals truncated, out-of-range clamped); `fallback`
// for any other type.
std::int64_t ToInt64(const Json::Value& value, std::int64_t fallback = 0);
int ToInt(const Json::Value& value, int fallback = 0);
// The JSON library's boolean conversion for numbers and booleans (non-zero is true).
bool ToBool(const Json::Value& value, bool fallback = false);
// The text of a string value; `fallback` for any other type.
std::string ToString(const Json::Value& value, const std::string& fallback = std::string());
// A string, or a number formed as decimal text (delays are stored either way).
std::string ToText(const Json::Value& value);

// The value when it is an object, else an empty object: stored documents are objects.
Json::Value AsObject(Json::Value value);

// Writable member: turns `object` into an object first when it holds another type.
Json::Value& WritableMember(Json::Value& object, const char* key);
// Writable element: turns `array` into an array first and grows it; null when the index is
// beyond kMaxWriteIndex (the caller writes into a scratch value then).
Json::Value* WritableElement(Json::Value& array, Json::ArrayIndex index);

}  // namespace korvan::storage::json
