#include "storage/Hs6533Profiledata.h"

#include "storage/JsonAccess.h"

namespace korvan::storage {
namespace {

using json::Element;
using json::Member;

constexpr const char* kSettingNames[8] = {"MagicEnable",        "MagicType",      "EqType",
                                          "CustomEqSeletIndex", "MicInSelect",    "MicInValue",
                                          "MicMoniterSelect",   "MicMoniterValue"};

// Equaliser choice to preset row: 0 and out-of-range choices fall back to preset 1.
int PresetRow(int type) {
    const auto t = static_cast<unsigned>(type);
    return (t == 0 || t > 13) ? 1 : type;
}

Json::Value* BandSlot(Json::Value& entry, const char* member, int row, int band) {
    if (row < 0) return nullptr;
    Json::Value* r = json::WritableElement(json::WritableMember(entry, member),
                                           static_cast<Json::ArrayIndex>(row));
    if (!r) return nullptr;
    Json::Value* b = json::WritableElement(*r, static_cast<Json::ArrayIndex>(band));
    return b ? &json::WritableMember(*b, "value") : nullptr;
}

}  // namespace

HeadsetSettings CHs6533Profiledata::GetHeadsetSettings() const {
    HeadsetSettings s{};
    const Json::Value& stages = Member(Entry(), "SystemSetStages");
    if (stages.isObject()) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            s[i] = json::ToInt(Member(stages, kSettingNames[i]));
        }
    }
    return s;
}

void CHs6533Profiledata::SetHeadsetSettings(const HeadsetSettings& s) {
    Json::Value& stages = json::WritableMember(WritableEntry(), "SystemSetStages");
    for (std::size_t i = 0; i < s.size(); ++i)
        json::WritableMember(stages, kSettingNames[i]) = s[i];
}

std::vector<int> CHs6533Profiledata::ReadBands(const char* member, int row) {
    std::vector<int> bands;
    const Json::Value& rowValue = Element(Member(Entry(), member), row);
    for (int b = 0; b < kBandCount; ++b) {
        if (!rowValue.isArray()) {
            // A missing row is written out as zeros, as the device code expects to find it.
            if (Json::Value* slot = BandSlot(WritableEntry(), member, row, b)) *slot = 0;
            bands.push_back(0);
        } else {
            bands.push_back(json::ToInt(Member(Element(rowValue, b), "value")));
        }
    }
    return bands;
}

void CHs6533Profiledata::WriteBands(const char* member, int row, const std::vector<int>& values) {
    for (int b = 0; b < kBandCount && b < static_cast<int>(values.size()); ++b) {
        if (Json::Value* slot = BandSlot(WritableEntry(), member, row, b)) *slot = values[b];
    }
}

std::vector<int> CHs6533Profiledata::GetEqBands(int type) {
    if (type == kCustomEqType) return {};
    return ReadBands("EQHzValueInfo", PresetRow(type));
}

void CHs6533Profiledata::SetEqBands(int type, const std::vector<int>& values) {
    if (type == kCustomEqType) return;
    WriteBands("EQHzValueInfo", PresetRow(type), values);
}

std::vector<std::string> CHs6533Profiledata::GetCustomEqNames() {
    std::vector<std::string> names;
    const Json::Value& array = Member(Entry(), "CustomEQNameInfo");
    if (array.isArray()) {
        for (const Json::Value& e : array) names.push_back(json::ToString(Member(e, "Name")));
    }
    return names;
}

void CHs6533Profiledata::SetCustomEqNames(const std::vector<std::string>& names) {
    Json::Value array(Json::arrayValue);
    for (const std::string& name : names) {
        Json::Value e(Json::objectValue);
        e["Name"] = name;
        array.append(e);
    }
    json::WritableMember(WritableEntry(), "CustomEQNameInfo") = array;
}

std::vector<int> CHs6533Profiledata::GetCustomEqBands(int index) {
    return ReadBands("CustomEQHzValueInfo", index);
}

void CHs6533Profiledata::SetCustomEqBands(int index, const std::vector<int>& values) {
    WriteBands("CustomEQHzValueInfo", index, values);
}

}  // namespace korvan::storage
