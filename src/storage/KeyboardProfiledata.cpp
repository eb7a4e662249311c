#include "storage/KeyboardProfiledata.h"

#include "storage/JsonAccess.h"

namespace korvan::storage {
namespace {

using json::Element;
using json::Member;

std::uint32_t Half(const Json::Value& object, const char* key) {
    return static_cast<std::uint32_t>(json::ToInt64(Member(object, key))) & 0xFFFF;
}

void WriteColor(Json::Value& object, const KeyColor& c) {
    json::WritableMember(object, "Red") = c.red;
    json::WritableMember(object, "Green") = c.green;
    json::WritableMember(object, "Blue") = c.blue;
    json::WritableMember(object, "Alpha") = c.alpha;
}

KeyColor ReadColor(const Json::Value& object) {
    const auto byte = [&](const char* key) {
        return static_cast<std::uint8_t>(json::ToInt(Member(object, key)));
    };
    return {byte("Red"), byte("Green"), byte("Blue"), byte("Alpha")};
}

// The colour object of key `k` in group `group`, created on demand; null when the indexes are
// beyond what a profile may hold.
Json::Value* WritableColor(Json::Value& entry, int group, int k) {
    if (group < 0 || k < 0) return nullptr;
    Json::Value& groups =
        json::WritableMember(json::WritableMember(entry, "CustomLightMode"), "LightColorInfo");
    Json::Value* g = json::WritableElement(groups, static_cast<Json::ArrayIndex>(group));
    return g ? json::WritableElement(*g, static_cast<Json::ArrayIndex>(k)) : nullptr;
}

}  // namespace

KeyboardSystemWords CKeyboardProfiledata::GetKeyboardSystem() const {
    const Json::Value& stages = Member(Entry(), "SystemStages");
    KeyboardSystemWords words{};
    if (stages.isObject()) {
        words[0] = Half(stages, "Repeat") | Half(stages, "RepeatDelay") << 16;
        words[1] = Half(stages, "Key6Flag") | Half(stages, "PollingRate") << 16;
        words[2] = Half(stages, "WFlag") | Half(stages, "WinFlag") << 16;
    }
    return words;
}

void CKeyboardProfiledata::SetKeyboardSystem(const KeyboardSystemWords& words) {
    Json::Value& stages = json::WritableMember(WritableEntry(), "SystemStages");
    const auto set = [&](const char* key, std::uint32_t value) {
        json::WritableMember(stages, key) = value & 0xFFFF;
    };
    set("Repeat", words[0]);
    set("RepeatDelay", words[0] >> 16);
    set("Key6Flag", words[1]);
    set("PollingRate", words[1] >> 16);
    set("WFlag", words[2]);
    set("WinFlag", words[2] >> 16);
}

std::uint8_t CKeyboardProfiledata::GetFnKeysetFlag() const {
    return json::ToBool(Member(Entry(), "FnKeysetFlag")) ? 1 : 0;
}

void CKeyboardProfiledata::SetFnKeysetFlag(std::uint8_t flag) {
    json::WritableMember(WritableEntry(), "FnKeysetFlag") = flag != 0;
}

std::vector<KeyColor> CKeyboardProfiledata::GetCustomColors(int group, int count) {
    std::vector<KeyColor> colors;
    const Json::Value& groupValue =
        Element(Member(Member(Entry(), "CustomLightMode"), "LightColorInfo"), group);
    for (int k = 0; k < count && static_cast<Json::ArrayIndex>(k) <= json::kMaxWriteIndex; ++k) {
        const Json::Value& color = Element(groupValue, k);
        if (color.isObject()) {
            colors.push_back(ReadColor(color));
            continue;
        }
        if (Json::Value* slot = WritableColor(WritableEntry(), group, k)) WriteColor(*slot, {});
        colors.push_back({});
    }
    return colors;
}

void CKeyboardProfiledata::SetCustomColors(const std::vector<KeyColor>& colors, int group) {
    for (std::size_t k = 0; k < colors.size(); ++k) {
        Json::Value* slot = WritableColor(WritableEntry(), group, static_cast<int>(k));
        if (!slot) break;
        WriteColor(*slot, colors[k]);
    }
}

int CKeyboardProfiledata::GetCustomGroupIndex() const {
    return json::ToInt(Member(Member(Entry(), "CustomLightMode"), "CustomLightModeGroupIndex"));
}

void CKeyboardProfiledata::SetCustomGroupIndex(int index) {
    json::WritableMember(json::WritableMember(WritableEntry(), "CustomLightMode"),
                         "CustomLightModeGroupIndex") = index;
}

}  // namespace korvan::storage
