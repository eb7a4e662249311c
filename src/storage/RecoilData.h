#pragma once
// RecoilData: the mouse's four recoil tables ("ShootData_0.Shoot" ... "ShootData_3.Shoot" in the
// device folder), each a list of macro events where bullet b is the six events 6b ... 6b + 5:
// left press, left release, horizontal move, vertical move with the bullet's delay, and two
// zero moves. Reading and saving a bullet, reset from the shipped defaults, import and export.
#include <json/value.h>

#include <filesystem>
#include <string>

#include "storage/JsonFileHelper.h"
#include "storage/StoreResult.h"

namespace korvan::storage {

// The editable values of one bullet. Left is "down" for x, up is "down" for y.
struct Bullet {
    bool xLeft = false;
    int x = 0;
    bool yUp = false;
    int y = 0;
    int delay = 0;
    bool operator==(const Bullet&) const = default;
};

class RecoilData {
  public:
    static constexpr int kGunCount = 4;
    static constexpr int kBulletCount = 30;
    static constexpr int kEventsPerBullet = 6;

    void SetUserFolder(const std::filesystem::path& folder) { userFolder_ = folder; }
    void SetDefaultFolder(const std::filesystem::path& folder) { defaultFolder_ = folder; }
    static std::string FileName(int gun);
    static int ClampGun(int gun);
    static int ClampBullet(int bullet);
    std::filesystem::path GunFile(int gun) const;
    std::filesystem::path DefaultGunFile(int gun) const;

    // Restores every gun whose file is missing or not valid JSON from its default file.
    void EnsureFiles();
    // Numbers beyond the events present read as 0 and "up" directions.
    Bullet ReadBullet(int gun, int bullet) const;
    // Sets the six events of the bullet; other members and events of the file are kept.
    StoreResult SaveBullet(int gun, int bullet, const Bullet& values) const;
    // The gun's "Events" array, as the device's recoil upload packs it.
    Json::Value ReadEvents(int gun) const;
    StoreResult ResetGun(int gun) const;
    // Copies the chosen file's bytes over the gun's file unchanged. Its shape is not checked,
    // but a file over kMaxImportBytes or with events whose values do not fit the device is
    // refused and nothing is written.
    StoreResult ImportGun(int gun, const std::filesystem::path& path) const;
    StoreResult ExportGun(int gun, const std::filesystem::path& path) const;

  private:
    std::filesystem::path userFolder_;
    std::filesystem::path defaultFolder_;
    JsonFileHelper files_;
};

}  // namespace korvan::storage
