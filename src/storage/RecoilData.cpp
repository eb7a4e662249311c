#include "storage/RecoilData.h"

#include <algorithm>
#include <cstdlib>

#include "storage/AtomicFile.h"
#include "storage/JsonAccess.h"
#include "storage/MacroLibrary.h"

namespace korvan::storage {
namespace {

using json::Element;
using json::Member;

int Number(const Json::Value& value) {
    if (value.isString()) return static_cast<int>(std::strtol(value.asCString(), nullptr, 10));
    return json::ToInt(value);
}

Json::Value Event(const char* action, int button, int delay, int type) {
    Json::Value e(Json::objectValue);
    e["Action"] = action;
    e["Button"] = button;
    e["Delay"] = delay;
    e["Type"] = type;
    return e;
}

}  // namespace

std::string RecoilData::FileName(int gun) {
    std::string name("ShootData_");
    return name.append(std::to_string(ClampGun(gun))).append(".Shoot");
}

int RecoilData::ClampGun(int gun) {
    return std::clamp(gun, 0, kGunCount - 1);
}
int RecoilData::ClampBullet(int bullet) {
    return std::clamp(bullet, 0, kBulletCount - 1);
}

std::filesystem::path RecoilData::GunFile(int gun) const {
    return userFolder_ / FileName(gun);
}

std::filesystem::path RecoilData::DefaultGunFile(int gun) const {
    return defaultFolder_ / FileName(gun);
}

void RecoilData::EnsureFiles() {
    for (int g = 0; g < kGunCount; ++g) {
        if (files_.ParseJsonFile(GunFile(g), FileRole::Stored).isNull()) ResetGun(g);
    }
}

Json::Value RecoilData::ReadEvents(int gun) const {
    const Json::Value document = files_.ParseJsonFile(GunFile(gun), FileRole::Stored);
    const Json::Value& events = Member(document, "Events");
    return events.isArray() ? events : Json::Value(Json::arrayValue);
}

Bullet RecoilData::ReadBullet(int gun, int bullet) const {
    const Json::Value events = ReadEvents(gun);
    const int first = ClampBullet(bullet) * kEventsPerBullet;
    const Json::Value& xMove = Element(events, first + 2);
    const Json::Value& yMove = Element(events, first + 3);
    Bullet b;
    b.xLeft = json::ToString(Member(xMove, "Action")) == "down";
    b.x = Number(Member(xMove, "Button"));
    b.yUp = json::ToString(Member(yMove, "Action")) == "down";
    b.y = Number(Member(yMove, "Button"));
    b.delay = Number(Member(yMove, "Delay"));
    return b;
}

StoreResult RecoilData::SaveBullet(int gun, int bullet, const Bullet& v) const {
    Json::Value document = files_.ParseJsonFile(GunFile(gun), FileRole::Stored);
    Json::Value& events = json::WritableMember(document, "Events");
    if (!events.isArray()) events = Json::Value(Json::arrayValue);
    const char* xDirection = v.xLeft ? "down" : "up";
    const char* yDirection = v.yUp ? "down" : "up";
    const Json::Value six[kEventsPerBullet] = {
        Event("down", 1, 10, 1),      Event("up", 1, 0, 1),
        Event(xDirection, v.x, 5, 4), Event(yDirection, v.y, v.delay, 5),
        Event(xDirection, 0, 0, 4),   Event(yDirection, 0, 0, 5)};
    const int first = ClampBullet(bullet) * kEventsPerBullet;
    for (int k = 0; k < kEventsPerBullet; ++k) {
        events[static_cast<Json::ArrayIndex>(first + k)] = six[k];
    }
    return files_.WriteJsonFile(GunFile(gun), document, FileRole::Stored);
}

StoreResult RecoilData::ResetGun(int gun) const {
    return CopyFileAtomically(DefaultGunFile(gun), FileRole::Shipped, GunFile(gun),
                              FileRole::Stored);
}

StoreResult RecoilData::ImportGun(int gun, const std::filesystem::path& path) const {
    if (path.empty()) return StoreResult::Refused("no file chosen");
    const FileBytes source = ReadFile(path, FileRole::External);
    if (!source.result) return source.result;
    const Json::Value document = JsonFileHelper::ParseText(source.bytes);
    if (StoreResult fits = MacroLibrary::CheckEvents(Member(document, "Events")); !fits) {
        return StoreResult::Refused(path.string() + ": " + fits.Reason());
    }
    return WriteFileAtomically(GunFile(gun), source.bytes, FileRole::Stored);
}

StoreResult RecoilData::ExportGun(int gun, const std::filesystem::path& path) const {
    if (path.empty()) return StoreResult::Refused("no file chosen");
    return CopyFileAtomically(GunFile(gun), FileRole::Stored, path, FileRole::External);
}

}  // namespace korvan::storage
