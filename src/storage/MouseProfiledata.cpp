/*
 * Reads and writes the mouse parts of a profile entry: DPI stages, system settings packed into
 * three 32-bit words, and correction entries. Reads go through Entry() and writes through
 * WritableEntry(). The DPI calls also keep dpiStages_ and activeStage_, which GetDpiStages
 * refreshes from the entry and the setters change together with it.
 */
#include "storage/MouseProfiledata.h"

#include "storage/JsonAccess.h"

namespace korvan::storage {
namespace {

using json::Member;

// Keeps the low byte: 300 reads as 44.
std::uint8_t Byte(const Json::Value& object, const char* key) {
    return static_cast<std::uint8_t>(json::ToInt(Member(object, key)));
}

// Keeps the low 16 bits: 70000 reads as 4464.
std::uint16_t Half(const Json::Value& object, const char* key) {
    return static_cast<std::uint16_t>(json::ToInt64(Member(object, key)) & 0xFFFF);
}

}  // namespace

std::vector<DpiStageRecord> CMouseProfiledata::GetDpiStages() {
    const Json::Value& dpi = Member(Entry(), "DPIStages");
    // The active stage is read only when "DPIStages" is an object; otherwise the cached value
    // stays.
    if (dpi.isObject()) activeStage_ = json::ToInt(Member(dpi, "StageActive"));
    const Json::Value& list = Member(dpi, "StageDPIs");
    if (list.isArray()) {
        for (Json::ArrayIndex j = 0; j < list.size(); ++j) {
            const Json::Value& s = list[j];
            const DpiStageRecord r{Byte(s, "StageActive"), Byte(s, "StageXY"),
                                   Half(s, "StageDPIX"),   Half(s, "StageDPIY"),
                                   Byte(s, "StageColorR"), Byte(s, "StageColorG"),
                                   Byte(s, "StageColorB")};
            // Entry stages overwrite the cache by position and extra ones are appended; cached
            // stages past the end of the entry's list stay in the result.
            if (j < dpiStages_.size()) {
                dpiStages_[j] = r;
            } else {
                dpiStages_.push_back(r);
            }
        }
    }
    return dpiStages_;
}

void CMouseProfiledata::SetDpiStages(const std::vector<DpiStageRecord>& stages) {
    // The cache takes every stage, even those the loop does not write; entry stages past
    // stages.size() are left as they are.
    dpiStages_ = stages;
    Json::Value& list =
        json::WritableMember(json::WritableMember(WritableEntry(), "DPIStages"), "StageDPIs");
    for (std::size_t i = 0; i < stages.size(); ++i) {
        Json::Value* s = json::WritableElement(list, static_cast<Json::ArrayIndex>(i));
        // Writing stops at the first position WritableElement gives no place for.
        if (!s) break;
        const DpiStageRecord& r = stages[i];
        json::WritableMember(*s, "StageActive") = r.active;
        json::WritableMember(*s, "StageColorB") = r.blue;
        json::WritableMember(*s, "StageColorG") = r.green;
        json::WritableMember(*s, "StageColorR") = r.red;
        json::WritableMember(*s, "StageXY") = r.xy;
        json::WritableMember(*s, "StageDPIX") = r.dpiX;
        json::WritableMember(*s, "StageDPIY") = r.dpiY;
    }
}

void CMouseProfiledata::SetActiveStage(int stage) {
    activeStage_ = stage;
    json::WritableMember(json::WritableMember(WritableEntry(), "DPIStages"), "StageActive") = stage;
}

MouseSystemWords CMouseProfiledata::GetMouseSystem() const {
    MouseSystemWords words{};
    const Json::Value& stages = Member(Entry(), "SystemStages");
    if (stages.isObject()) {
        // Each word packs two settings, low half first: DoubleClickTime 500 and MouseSpeed 10 give
        // 0x000A01F4.
        words[0] = Half(stages, "DoubleClickTime") | std::uint32_t{Half(stages, "MouseSpeed")}
                                                         << 16;
        words[1] = Half(stages, "PointerPrecision") | std::uint32_t{Half(stages, "ScorllPage")}
                                                          << 16;
        words[2] = Half(stages, "WheelScorlllinse");
        const Json::Value& report = Member(Entry(), "ReportStages");
        // Word 2's high half comes from "ReportStages", but only when "SystemStages" is an object;
        // otherwise all three words are 0.
        if (report.isObject()) words[2] |= std::uint32_t{Half(report, "StageActive")} << 16;
    }
    return words;
}

void CMouseProfiledata::SetMouseSystem(const MouseSystemWords& words) {
    Json::Value& stages = json::WritableMember(WritableEntry(), "SystemStages");
    // The inverse of GetMouseSystem: halves go back to the same members, word 2's high half into
    // "ReportStages".
    json::WritableMember(stages, "DoubleClickTime") = words[0] & 0xFFFF;
    json::WritableMember(stages, "MouseSpeed") = words[0] >> 16;
    json::WritableMember(stages, "PointerPrecision") = words[1] & 0xFFFF;
    json::WritableMember(stages, "ScorllPage") = words[1] >> 16;
    json::WritableMember(stages, "WheelScorlllinse") = words[2] & 0xFFFF;
    json::WritableMember(json::WritableMember(WritableEntry(), "ReportStages"), "StageActive") =
        words[2] >> 16;
}

std::vector<CorrectionEntry> CMouseProfiledata::GetCorrections() const {
    std::vector<CorrectionEntry> list;
    const Json::Value& array = Member(Entry(), "CorrectInfo");
    if (array.isArray()) {
        // One entry per array element, in order; a non-array gives an empty list.
        for (const Json::Value& e : array) {
            list.push_back({Byte(e, "CorrectPixThresh"), Byte(e, "CorrectMinSq"),
                            Byte(e, "CorrectSelect"), json::ToString(Member(e, "CorrectName"))});
        }
    }
    return list;
}

}  // namespace korvan::storage
