#include "app/MainRoutes.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "platform/DebugLog.h"
#include "skin/Control.h"

namespace korvan::app {
namespace {

using R = MainRoute;

struct Reached {
    MainRoute route;
    int index;
};

// Every route bound to a recorder.
class MainRoutesTest : public ::testing::Test {
  protected:
    MainRoutesTest() {
        for (std::size_t i = 0; i < kMainRouteCount; ++i) {
            const auto route = static_cast<MainRoute>(i);
            routes.Bind(route, [this, route](skin::TNotifyUI&, int index) {
                reached = Reached{route, index};
            });
        }
    }

    MainRoutes::Result Fire(std::string_view type, std::string_view name) {
        reached.reset();
        skin::CControlUI sender;
        sender.SetName(std::string(name));
        skin::TNotifyUI msg;
        msg.sType = std::string(type);
        msg.pSender = &sender;
        return routes.Route(msg);
    }

    MainRoutes routes;
    std::optional<Reached> reached;
};

// Every name of every row reaches the row's handler: prefixes with the number after them,
// numbered rows with the name's place.
TEST_F(MainRoutesTest, EveryNameOfTheTableReachesItsHandler) {
    for (const RouteRow& row : MainRouteTable()) {
        if (row.names.empty()) {
            Fire(row.type, "any_control");
            ASSERT_TRUE(reached) << row.type;
            EXPECT_EQ(reached->route, row.route) << row.type;
            continue;
        }
        int place = 0;
        std::string_view names = row.names;
        while (!names.empty()) {
            const auto end = names.find(' ');
            const std::string name(names.substr(0, end));
            names = end == std::string_view::npos ? std::string_view{} : names.substr(end + 1);
            ++place;
            const bool prefix = name.back() == '_';
            const std::string sent = prefix ? name + "17" : name;
            SCOPED_TRACE(std::string(row.type) + " " + sent);
            EXPECT_EQ(Fire(row.type, sent), MainRoutes::Result::Routed);
            ASSERT_TRUE(reached);
            EXPECT_EQ(reached->route, row.route) << RouteName(reached->route);
            EXPECT_EQ(reached->index, prefix ? 17 : (row.numbered ? place : -1));
        }
    }
}

TEST_F(MainRoutesTest, EveryHandlerHasARow) {
    std::set<MainRoute> routed;
    for (const RouteRow& row : MainRouteTable()) routed.insert(row.route);
    EXPECT_EQ(routed.size(), kMainRouteCount);
}

// The cases a reader of the routing rules would check by hand.
TEST_F(MainRoutesTest, NamesMatchWholeIgnoringCaseOrAsPrefixWithAnIndex) {
    struct Case {
        std::string_view type;
        std::string_view name;
        std::optional<MainRoute> route;  // none: not routed
        int index = -1;
    };
    const Case cases[] = {
        {"click", "CloseBtn", R::CloseButton},
        {"click", "deng_same_mode", R::SyncLighting},
        {"click", "key_104", R::KeyAssignment, 104},
        {"click", "KEY_BUTT_KEYSAVE", R::KeyAssignment},
        {"click", "windowdeviceset_2", R::DeviceSettingAction, 2},
        {"click", "key_", std::nullopt},       // a prefix needs its number
        {"click", "key_1x", std::nullopt},     // and only a number
        {"click", "closebtn2", std::nullopt},  // a whole name takes none
        {"selectchanged", "closebtn", std::nullopt},
        {"selectchanged", "deng_Op_tab", R::FunctionTab, 1},
        {"selectchanged", "Virtual7.1_Op_tab", R::FunctionTab, 8},
        {"selectchanged", "keyboard_key_3", R::KeyboardSettings, 3},
        {"selectchanged", "6533_eq_option_4", R::Headset, 4},
        {"valuechanged", "DPI_slider_2", R::MouseSettings, 2},
        {"movevaluechanged", "DPI_slider_2", R::LiveDpi, 2},
        {"killfocus", "kuvex_DPI_slider_5", R::MouseSettings, 5},
        {"itemselect", "device_profile_combo", R::ProfileCombo},
        {"colorchanged", "deng_audioColor_Pallet", R::Lighting},
        {"click_select_end", "mouse_device_key_light", R::KeyPictureSelection},
        {"msenter", "kuvexms_key_3", R::NoAction, 3},
        {"msenter", "closebtn", std::nullopt},
        {"textchanged", "anything", R::NoAction},
        {"click_wpremove", "anything", R::Ignored},
        {"click_wpadd", "anything", std::nullopt},  // the skin library's own
        {"timer", "root", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::string(c.name));
        const MainRoutes::Result result = Fire(c.type, c.name);
        if (!c.route) {
            EXPECT_EQ(result, MainRoutes::Result::Unrouted);
            EXPECT_FALSE(reached);
            continue;
        }
        ASSERT_TRUE(reached);
        EXPECT_EQ(reached->route, *c.route) << RouteName(reached->route);
        EXPECT_EQ(reached->index, c.index);
        EXPECT_EQ(result, *c.route == R::Ignored ? MainRoutes::Result::Swallowed
                                                 : MainRoutes::Result::Routed);
    }
}

TEST(UnbuiltPageHandlers, SayWhichHandlerIsMissing) {
    platform::ScopedDebugCapture capture;
    skin::CControlUI sender;
    sender.SetName("macro_btn_save");
    skin::TNotifyUI msg;
    msg.sType = "click";
    msg.pSender = &sender;
    UnbuiltPageHandlers().Handle(MainRoute::MacroEditor, nullptr, msg, -1);
    EXPECT_TRUE(capture.Contains("app: MacroEditor is not built yet (click macro_btn_save)"));
}

}  // namespace
}  // namespace korvan::app
