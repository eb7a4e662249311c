#pragma once
// CShootControlUI: the mouse's recoil page. Four guns, thirty bullets each; the page shows one
// bullet of one gun in its edits and writes every edit straight into the gun's file through
// storage's RecoilData. Sending the tables to the mouse is the main window's.
#include <array>
#include <filesystem>
#include <string_view>

#include "skin/Containers.h"
#include "storage/RecoilData.h"

namespace korvan::skin {
class COptionUI;
class CTabLayoutUI;
}  // namespace korvan::skin

namespace korvan::panels {

class CShootControlUI : public skin::CHorizontalLayoutUI {
  public:
    static constexpr std::string_view kClassName = "ShootControl";
    static constexpr int kGunCount = storage::RecoilData::kGunCount;
    static constexpr int kBulletCount = storage::RecoilData::kBulletCount;
    // What one edit takes: a move is one byte, a delay two.
    static constexpr int kMaxMove = 255;
    static constexpr int kMaxDelay = 65535;

    std::string_view GetClass() const override { return kClassName; }
    bool IsClass(std::string_view className) const override;

    void SetUserFolder(const std::filesystem::path& folder) { data_.SetUserFolder(folder); }
    void SetDefaultFolder(const std::filesystem::path& folder) { data_.SetDefaultFolder(folder); }
    // Finds the controls and restores every missing or damaged gun file from the defaults.
    void InitShootPage();
    bool ControlsFound() const { return controlsFound_; }

    void SelectGun(int n);
    void SelectBullet(int n);
    void PreviousBullet() { SelectBullet(bullet_ - 1); }
    void NextBullet() { SelectBullet(bullet_ + 1); }
    void ShowBullet();
    storage::StoreResult SaveBullet();
    storage::StoreResult ResetGun(int gun);
    storage::StoreResult ImportGun(const std::filesystem::path& path);
    storage::StoreResult ExportGun(const std::filesystem::path& path) const;
    void ShowXDirection();
    void ShowYDirection();

    int Gun() const { return gun_; }
    int SelectedBullet() const { return bullet_; }
    const storage::RecoilData& Data() const { return data_; }

  private:
    skin::CControlUI* Child(std::string_view name) const;
    int EditValue(skin::CControlUI* edit, int max) const;

    storage::RecoilData data_;
    int gun_ = 0;
    int bullet_ = -1;
    bool controlsFound_ = false;
    std::array<skin::COptionUI*, kGunCount> guns_{};
    std::array<skin::COptionUI*, kBulletCount> bullets_{};
    skin::CTabLayoutUI* pictures_ = nullptr;
    skin::CControlUI* index_ = nullptr;
    skin::COptionUI* xCheck_ = nullptr;
    skin::COptionUI* yCheck_ = nullptr;
    skin::CControlUI* xEdit_ = nullptr;
    skin::CControlUI* yEdit_ = nullptr;
    skin::CControlUI* delayEdit_ = nullptr;
};

}  // namespace korvan::panels
