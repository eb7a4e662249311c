// The mouse's recoil page on its real layout: guns and bullets chosen as a user chooses them,
// bullets typed into the edits and stored in the gun files, and the files restored from the
// shipped tables.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../skin/SkinTestSupport.h"
#include "TestFiles.h"
#include "app/ControlRegistration.h"
#include "panels/ShootControl.h"
#include "skin/Edit.h"
#include "skin/ResourceManager.h"
#include "storage/JsonFileHelper.h"

namespace korvan::panels {
namespace {

using korvan::test::ReadText;

namespace fs = std::filesystem;

const fs::path kData = fs::path(KORVAN_SOURCE_DIR) / "data";

class ShootControlTest : public skin::test::SkinTest {
  protected:
    void SetUp() override {
        char name[] = "/tmp/korvan-shoot-XXXXXX";
        folder_ = ::mkdtemp(name);
        auto& resources = skin::CResourceManager::GetInstance();
        resources.SetResourcePath(kData / "skin");
        ASSERT_TRUE(resources.LoadResource("res.xml"));
        resources.LoadLanguage("lang/English.xml");
        app::RegisterCustomControls(skin::CControlFactory::GetInstance());
        ASSERT_NE(Attach(ReadText(kData / "skin/XML/CustomControlXML/ShootControl.xml")), nullptr);
        page = Find<CShootControlUI>("ShootControlItem");
        ASSERT_NE(page, nullptr);
        Bind();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // As the mouse's page binding does.
    void Bind() {
        page->SetUserFolder(folder_);
        page->SetDefaultFolder(kData / "DefaultData");
        page->InitShootPage();
        page->SelectGun(0);
        page->SelectBullet(0);
    }
    void Type(std::string_view edit, std::string text) {
        auto* control = Find<skin::CEditUI>(edit);
        ASSERT_NE(control, nullptr);
        control->SetText({});
        ASSERT_TRUE(control->UserType(std::move(text)));
    }
    std::string Text(std::string_view name) { return pm.FindControl(name)->GetText(); }
    Json::Value Events(int gun) {
        return storage::JsonFileHelper::ParseText(
            ReadText(folder_ / ("ShootData_" + std::to_string(gun) + ".Shoot")))["Events"];
    }

    fs::path folder_;
    CShootControlUI* page = nullptr;
};

TEST_F(ShootControlTest, BindingFindsEveryControlAndMakesTheFourFiles) {
    EXPECT_TRUE(page->ControlsFound());
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(ReadText(folder_ / ("ShootData_" + std::to_string(g) + ".Shoot")),
                  ReadText(kData / "DefaultData" / ("ShootData_" + std::to_string(g) + ".Shoot")));
    EXPECT_EQ(Text("bullet_select_index"), "1");
    EXPECT_TRUE(Find<skin::COptionUI>("shoot_gun_op_0")->IsSelected());
    EXPECT_TRUE(Find<skin::COptionUI>("bullet_op_0")->IsSelected());
    EXPECT_EQ(Text("bullet_op_29"), "30");

    // A deleted file comes back from the shipped table when the page is bound again.
    fs::remove(folder_ / "ShootData_2.Shoot");
    Bind();
    EXPECT_TRUE(fs::exists(folder_ / "ShootData_2.Shoot"));
}

TEST_F(ShootControlTest, ATypedBulletBecomesItsSixEvents) {
    page->SelectGun(1);
    page->SelectBullet(2);
    auto* x = Find<skin::COptionUI>("bullet_x_check");
    auto* y = Find<skin::COptionUI>("bullet_y_check");
    x->Selected(true, false);
    y->Selected(false, false);
    page->ShowXDirection();
    page->ShowYDirection();
    EXPECT_EQ(Text("bullet_x_check"), "Move left");
    EXPECT_EQ(Text("bullet_y_check"), "Move down");
    Type("bullet_x_eidt", "3");
    Type("bullet_y_eidt", "7");
    Type("bullet_delay_eidt", "90");
    ASSERT_TRUE(page->SaveBullet());

    const Json::Value events = Events(1);
    struct Row {
        const char* action;
        int button, delay, type;
    };
    const Row expected[] = {{"down", 1, 10, 1}, {"up", 1, 0, 1},   {"down", 3, 5, 4},
                            {"up", 7, 90, 5},   {"down", 0, 0, 4}, {"up", 0, 0, 5}};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const Json::Value& e = events[12 + k];
        EXPECT_EQ(e["Action"].asString(), expected[k].action);
        EXPECT_EQ(e["Button"].asInt(), expected[k].button);
        EXPECT_EQ(e["Delay"].asInt(), expected[k].delay);
        EXPECT_EQ(e["Type"].asInt(), expected[k].type);
    }
    // Shown again as stored; another gun is untouched.
    page->SelectBullet(0);
    page->SelectBullet(2);
    EXPECT_EQ(Text("bullet_x_eidt"), "3");
    EXPECT_EQ(Text("bullet_delay_eidt"), "90");
    EXPECT_TRUE(Find<skin::COptionUI>("bullet_x_check")->IsSelected());
    EXPECT_EQ(ReadText(folder_ / "ShootData_0.Shoot"),
              ReadText(kData / "DefaultData/ShootData_0.Shoot"));
}

TEST_F(ShootControlTest, MovesTheDeviceCannotHoldAreStoredAsTheNearestItCan) {
    Type("bullet_x_eidt", "300");
    Type("bullet_delay_eidt", "99999");
    ASSERT_TRUE(page->SaveBullet());
    EXPECT_EQ(Events(0)[2]["Button"].asInt(), 255);
    EXPECT_EQ(Events(0)[3]["Delay"].asInt(), 65535);
    EXPECT_EQ(Text("bullet_x_eidt"), "255");
}

TEST_F(ShootControlTest, BulletNumbersStayInRange) {
    page->SelectBullet(30);
    EXPECT_EQ(page->SelectedBullet(), 29);
    EXPECT_EQ(Text("bullet_select_index"), "30");
    page->NextBullet();
    EXPECT_EQ(page->SelectedBullet(), 29);
    page->SelectBullet(0);
    page->PreviousBullet();
    EXPECT_EQ(page->SelectedBullet(), 0);
    EXPECT_TRUE(Find<skin::COptionUI>("bullet_op_0")->IsSelected());
    EXPECT_FALSE(Find<skin::COptionUI>("bullet_op_29")->IsSelected());
}

TEST_F(ShootControlTest, ResetImportAndExportWorkOnTheSelectedGun) {
    page->SelectGun(3);
    page->SelectBullet(0);
    Type("bullet_x_eidt", "9");
    ASSERT_TRUE(page->SaveBullet());
    const fs::path exported = folder_ / "out.shoot";
    ASSERT_TRUE(page->ExportGun(exported));
    ASSERT_TRUE(page->ResetGun(3));
    EXPECT_EQ(ReadText(folder_ / "ShootData_3.Shoot"),
              ReadText(kData / "DefaultData/ShootData_3.Shoot"));
    EXPECT_EQ(Text("bullet_x_eidt"), std::to_string(Events(3)[2]["Button"].asInt()));
    ASSERT_TRUE(page->ImportGun(exported));
    EXPECT_EQ(Text("bullet_x_eidt"), "9");

    // A file whose moves the mouse cannot hold is refused; the gun keeps its table.
    const fs::path bad = folder_ / "bad.shoot";
    std::ofstream(bad) << R"({"Events":[{"Action":"down","Button":900,"Delay":5,"Type":4}]})";
    const std::string before = ReadText(folder_ / "ShootData_3.Shoot");
    EXPECT_FALSE(page->ImportGun(bad));
    EXPECT_EQ(ReadText(folder_ / "ShootData_3.Shoot"), before);
}

}  // namespace
}  // namespace korvan::panels
