/*
 * Exercises RecoilData against a default folder of kGunCount generated recoil tables and a user
 * folder that starts empty. The fixture writes each gun's default file with 180 identical events
 * whose Button is the gun index and whose Delay is 10 plus that index, so any value read back
 * shows which file it came from. Each test then drives EnsureFiles, ReadBullet, SaveBullet,
 * ImportGun, ExportGun or ResetGun and checks the files in the user folder directly.
 */
#include "storage/RecoilData.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "storage/MacroLibrary.h"

namespace korvan::storage {
namespace {

using test::TempFolder;

class RecoilDataTest : public ::testing::Test {
  protected:
    // Both folders are set here so every test starts with the defaults present and nothing yet in
    // the user folder.
    RecoilDataTest() {
        for (int g = 0; g < RecoilData::kGunCount; ++g) {
            Json::Value doc;
            // 180 events is six per bullet for 30 bullets, the size the later tests expect of a
            // full table.
            for (int e = 0; e < 180; ++e) {
                doc["Events"][e]["Action"] = "up";
                doc["Events"][e]["Button"] = g;
                doc["Events"][e]["Delay"] = 10 + g;
                doc["Events"][e]["Type"] = 5;
            }
            defaults.Write(RecoilData::FileName(g), JsonFileHelper::StyledText(doc));
        }
        recoil.SetUserFolder(user.Path());
        recoil.SetDefaultFolder(defaults.Path());
    }
    TempFolder defaults;
    TempFolder user;
    RecoilData recoil;
};

TEST_F(RecoilDataTest, EnsureFilesRestoresMissingAndBrokenTables) {
    recoil.EnsureFiles();
    // The first call creates one user copy per gun.
    EXPECT_EQ(user.FileNames().size(), 4u);
    // Gun 1 gets parsable but short JSON, gun 2 is deleted and gun 3 becomes unparsable; the
    // second EnsureFiles must keep the first and restore the other two.
    user.Write("ShootData_1.Shoot", R"({"Events":[],"Mine":1})");
    std::filesystem::remove(user.Path() / "ShootData_2.Shoot");
    user.Write("ShootData_3.Shoot", "garbage");
    recoil.EnsureFiles();
    // The marker survives, so a table that parses is left alone even when it has no events.
    EXPECT_EQ(user.Read("ShootData_1.Shoot")["Mine"].asInt(), 1);
    EXPECT_EQ(ReadFileBytes(user.Path() / "ShootData_2.Shoot"),
              ReadFileBytes(defaults.Path() / "ShootData_2.Shoot"));
    // Gun 3's replacement came from the defaults, whose every Button is 3.
    EXPECT_EQ(recoil.ReadBullet(3, 0).x, 3);
}

TEST_F(RecoilDataTest, SavedBulletHasSixEventsInOrder) {
    recoil.EnsureFiles();
    // An extra member is added first to show that SaveBullet rewrites only the bullet's events and
    // keeps the rest of the document.
    Json::Value doc = user.Read("ShootData_1.Shoot");
    doc["Other"] = "kept";
    user.Write("ShootData_1.Shoot", JsonFileHelper::StyledText(doc));
    ASSERT_TRUE(recoil.SaveBullet(1, 2, Bullet{true, 3, false, 7, 90}));
    const Json::Value file = user.Read("ShootData_1.Shoot");
    EXPECT_EQ(file["Other"].asString(), "kept");
    ASSERT_EQ(file["Events"].size(), 180u);
    struct Expected {
        const char* action;
        int button, delay, type;
    };
    const Expected six[] = {{"down", 1, 10, 1}, {"up", 1, 0, 1},   {"down", 3, 5, 4},
                            {"up", 7, 90, 5},   {"down", 0, 0, 4}, {"up", 0, 0, 5}};
    // Bullet 2 occupies events 2 × 6 = 12 through 17.
    for (int k = 0; k < 6; ++k) {
        const Json::Value& e = file["Events"][12 + k];
        EXPECT_EQ(e["Action"].asString(), six[k].action) << k;
        EXPECT_EQ(e["Button"].asInt(), six[k].button) << k;
        EXPECT_EQ(e["Delay"].asInt(), six[k].delay) << k;
        EXPECT_EQ(e["Type"].asInt(), six[k].type) << k;
    }
    // Event 11 is the last event of bullet 1 and still holds gun 1's default Button, so
    // neighbouring bullets are untouched.
    EXPECT_EQ(file["Events"][11]["Button"].asInt(), 1);
    EXPECT_EQ(recoil.ReadBullet(1, 2), (Bullet{true, 3, false, 7, 90}));
    // Ties the saved JSON to the bytes MacroLibrary encodes for event 14, the third of the six.
    EXPECT_EQ(MacroLibrary::EncodeEvent(file["Events"][14]).bytes,
              (std::array<std::uint8_t, 4>{5, 0, 0x84, 3}));
}

TEST_F(RecoilDataTest, BulletsBeyondTheEventsReadAsZeroAndSavingCreatesThem) {
    // An empty event list reads as a zero Bullet, even for the last index, 29.
    user.Write("ShootData_0.Shoot", R"({"Events":[]})");
    EXPECT_EQ(recoil.ReadBullet(0, 29), Bullet{});
    ASSERT_TRUE(recoil.SaveBullet(0, 1, Bullet{false, 1, true, 2, 3}));
    const Json::Value file = user.Read("ShootData_0.Shoot");
    // Saving bullet 1 grows the list to (1 + 1) × 6 = 12 events, and the six slots of bullet 0
    // stay null.
    ASSERT_EQ(file["Events"].size(), 12u);
    EXPECT_TRUE(file["Events"][0].isNull());
    EXPECT_EQ(recoil.ReadBullet(0, 1), (Bullet{false, 1, true, 2, 3}));
    // A file whose top level is an array still accepts a save, which rebuilds Events with only
    // bullet 0's six entries.
    user.Write("ShootData_0.Shoot", "[1,2]");
    ASSERT_TRUE(recoil.SaveBullet(0, 0, Bullet{}));
    EXPECT_EQ(user.Read("ShootData_0.Shoot")["Events"].size(), 6u);
}

TEST_F(RecoilDataTest, ClampsGunAndBullet) {
    // Bullets clamp to 0–29 and guns to the last index, 3; FileName clamps as well, so −5 names
    // gun 0's file.
    EXPECT_EQ(RecoilData::ClampBullet(30), 29);
    EXPECT_EQ(RecoilData::ClampBullet(-1), 0);
    EXPECT_EQ(RecoilData::ClampGun(9), 3);
    EXPECT_EQ(RecoilData::FileName(-5), "ShootData_0.Shoot");
}

TEST_F(RecoilDataTest, ResetImportExportCopyBytes) {
    recoil.EnsureFiles();
    TempFolder outside;
    // ImportGun copies the chosen file byte for byte without parsing it, so even text that is not
    // JSON is stored.
    const auto chosen = outside.Write("mine.shoot", "not even json");
    ASSERT_TRUE(recoil.ImportGun(2, chosen));
    EXPECT_EQ(ReadFileBytes(user.Path() / "ShootData_2.Shoot"), "not even json");
    ASSERT_TRUE(recoil.ExportGun(2, outside.Path() / "copy.shoot"));
    EXPECT_EQ(ReadFileBytes(outside.Path() / "copy.shoot"), "not even json");
    // A missing source or an empty path fails and leaves the stored table as it was.
    EXPECT_FALSE(recoil.ImportGun(2, outside.Path() / "missing.shoot"));
    EXPECT_FALSE(recoil.ImportGun(2, ""));
    EXPECT_EQ(ReadFileBytes(user.Path() / "ShootData_2.Shoot"), "not even json");
    // ResetGun puts back gun 2's default table, whose Buttons are all 2.
    ASSERT_TRUE(recoil.ResetGun(2));
    EXPECT_EQ(recoil.ReadBullet(2, 0).x, 2);
}

TEST_F(RecoilDataTest, ImportRefusesWhatTheMouseCannotHold) {
    recoil.EnsureFiles();
    // The table's bytes before any import; they are compared again after each refused case.
    const auto before = ReadFileBytes(user.Path() / "ShootData_1.Shoot");
    TempFolder outside;
    struct Case {
        std::string text;
        const char* reason;
    };
    // A Button past one byte in the second event, a Delay of 70000, and a file one byte over
    // kMaxImportBytes; each reason must name its problem.
    const Case cases[] = {
        {R"({"Events":[{"Action":"down","Button":1,"Delay":10,"Type":1},)"
         R"({"Action":"up","Button":300,"Delay":5,"Type":4}]})",
         "event 2: Button 300 does not fit 0-255"},
        {R"({"Events":[{"Action":"up","Button":3,"Delay":70000,"Type":5}]})", "Delay 70000"},
        {std::string(kMaxImportBytes + 1, ' '), "larger than 4 MiB"},
    };
    for (const Case& c : cases) {
        // Each refusal must leave gun 1's table byte for byte unchanged.
        const StoreResult result = recoil.ImportGun(1, outside.Write("bad.shoot", c.text));
        EXPECT_EQ(result.Status(), StoreStatus::Refused);
        EXPECT_NE(result.Reason().find(c.reason), std::string::npos) << result.Reason();
        EXPECT_EQ(ReadFileBytes(user.Path() / "ShootData_1.Shoot"), before);
    }
}

}  // namespace
}  // namespace korvan::storage
