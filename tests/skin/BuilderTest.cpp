#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "SkinTestSupport.h"
#include "platform/DebugLog.h"
#include "skin/ColorPalette.h"
#include "skin/DialogBuilder.h"
#include "skin/Edit.h"
#include "skin/List.h"
#include "skin/Slider.h"

namespace korvan::skin {
namespace {

using test::SkinTest;

class BuilderTest : public SkinTest {};

struct AttributeCase {
    const char* element;  // one control named "c"
    std::function<void(CControlUI&)> check;
};

TEST_F(BuilderTest, AttributesSetTypedFields) {
    const AttributeCase cases[] = {
        {R"(<Label name="c" text="hello" tooltip="tip" userdata="7" tag="12"/>)",
         [](CControlUI& c) {
             EXPECT_EQ(c.GetText(), "hello");
             EXPECT_EQ(c.GetToolTip(), "tip");
             EXPECT_EQ(c.GetUserData(), "7");
             EXPECT_EQ(c.GetTag(), 12u);
         }},
        {R"(<Button name="c" visible="false" enabled="false" mouse="false" keyboard="false"/>)",
         [](CControlUI& c) {
             EXPECT_FALSE(c.IsVisible());
             EXPECT_FALSE(c.IsEnabled());
             EXPECT_FALSE(c.IsMouseEnabled());
             EXPECT_FALSE(c.IsKeyboardEnabled());
         }},
        {R"(<Control name="c" width="30" height="20" minwidth="5" maxwidth="50" minheight="2" maxheight="40" padding="1,2,3,4"/>)",
         [](CControlUI& c) {
             const Geometry& g = c.GetGeometry();
             EXPECT_EQ(g.fixedWidth, 30);
             EXPECT_EQ(g.fixedHeight, 20);
             EXPECT_EQ(g.minWidth, 5);
             EXPECT_EQ(g.maxWidth, 50);
             EXPECT_EQ(g.minHeight, 2);
             EXPECT_EQ(g.maxHeight, 40);
             EXPECT_EQ(g.padding, (Rect{1, 2, 3, 4}));
         }},
        {R"(<Control name="c" float="true" pos="10,20,110,70"/>)",
         [](CControlUI& c) {
             EXPECT_TRUE(c.GetGeometry().floating);
             EXPECT_EQ(c.GetGeometry().floatPos, (Rect{10, 20, 110, 70}));
             EXPECT_EQ(c.GetFixedWidth(), 100);
             EXPECT_EQ(c.GetFixedHeight(), 50);
         }},
        {R"(<Label name="c" bkcolor="#FF112233" bordercolor="#FF445566" bordersize="2" textcolor="#FFFFFFFF" disabledtextcolor="#ff666666" font="3" align="center" textpadding="4,0,4,0"/>)",
         [](CControlUI& c) {
             auto& l = dynamic_cast<CLabelUI&>(c);
             EXPECT_EQ(l.GetBkColor(), 0xFF112233u);
             EXPECT_EQ(l.GetColors().border, 0xFF445566u);
             EXPECT_EQ(l.GetColors().borderSize, 2);
             EXPECT_EQ(l.GetTextColor(), 0xFFFFFFFFu);
             EXPECT_EQ(l.GetDisabledTextColor(), 0xFF666666u);
             EXPECT_EQ(l.GetFont(), 3);
             EXPECT_TRUE(l.GetTextStyle() & align::kCenter);
             EXPECT_EQ(l.GetTextPadding(), (Rect{4, 0, 4, 0}));
         }},
        {R"(<Button name="c" bkimage="file='a.png'" normalimage="n.png" hotimage="h.png" pushedimage="p.png" focusedimage="f.png" disabledimage="d.png" foreimage="fg.png"/>)",
         [](CControlUI& c) {
             EXPECT_EQ(c.GetBkImage(), "file='a.png'");
             EXPECT_EQ(c.GetNormalImage(), "n.png");
             EXPECT_EQ(c.GetImage("hotimage"), "h.png");
             EXPECT_EQ(c.GetImage("pushedimage"), "p.png");
             EXPECT_EQ(c.GetImage("focusedimage"), "f.png");
             EXPECT_EQ(c.GetImage("disabledimage"), "d.png");
             EXPECT_EQ(c.GetForeImage(), "fg.png");
         }},
        {R"(<Option name="c" group="g" selected="true" selectedimage="s.png"/>)",
         [](CControlUI& c) {
             auto& o = dynamic_cast<COptionUI&>(c);
             EXPECT_EQ(o.GetGroup(), "g");
             EXPECT_TRUE(o.IsSelected());
             EXPECT_EQ(o.GetImage("selectedimage"), "s.png");
         }},
        {R"(<Slider name="c" min="10" max="90" value="95"/>)",
         [](CControlUI& c) {
             auto& s = dynamic_cast<CSliderUI&>(c);
             EXPECT_EQ(s.GetMinValue(), 10);
             EXPECT_EQ(s.GetMaxValue(), 90);
             EXPECT_EQ(s.GetValue(), 90);  // clamped
         }},
        {R"(<Edit name="c" maxchar="4" numberonly="true" readonly="true" password="true"/>)",
         [](CControlUI& c) {
             auto& e = dynamic_cast<CEditUI&>(c);
             EXPECT_EQ(e.GetMaxChar(), 4);
             EXPECT_TRUE(e.IsNumberOnly());
             EXPECT_TRUE(e.IsReadOnly());
             EXPECT_TRUE(e.IsPasswordMode());
         }},
        {R"(<Combo name="c" itemheight="30" itemtextcolor="#FF010203" itemselectedbkcolor="#FF040506" itemfont="2"><ListLabelElement text="a" userdata="1"/><ListLabelElement text="b" height="40"/></Combo>)",
         [](CControlUI& c) {
             auto& combo = dynamic_cast<CComboUI&>(c);
             EXPECT_EQ(combo.GetCount(), 2);
             EXPECT_EQ(combo.GetListInfo().textColor, 0xFF010203u);
             EXPECT_EQ(combo.GetListInfo().selectedBkColor, 0xFF040506u);
             EXPECT_EQ(combo.GetListInfo().font, 2);
             EXPECT_EQ(combo.GetItemHeight(0), 30);
             EXPECT_EQ(combo.GetItemHeight(1), 40);
             EXPECT_EQ(combo.GetItemAt(0)->GetUserData(), "1");
             EXPECT_EQ(combo.GetCurSel(), -1);
         }},
        {R"(<HorizontalLayout name="c" inset="1,2,3,4" childpadding="6" mousechild="false"/>)",
         [](CControlUI& c) {
             auto& box = dynamic_cast<CContainerUI&>(c);
             EXPECT_EQ(box.GetInset(), (Rect{1, 2, 3, 4}));
             EXPECT_EQ(box.GetChildPadding(), 6);
             EXPECT_FALSE(box.IsMouseChildEnabled());
         }},
        {R"(<TabLayout name="c" selectedid="1"><Control name="p0"/><Control name="p1"/></TabLayout>)",
         [](CControlUI& c) {
             auto& tab = dynamic_cast<CTabLayoutUI&>(c);
             EXPECT_EQ(tab.GetCurSel(), 1);
             EXPECT_FALSE(tab.GetItemAt(0)->IsVisible());
             EXPECT_TRUE(tab.GetItemAt(1)->IsVisible());
         }},
        {R"(<ColorPalette name="c" color="#FF00FF00" palletheight="200"/>)",
         [](CControlUI& c) {
             EXPECT_EQ(dynamic_cast<CColorPaletteUI&>(c).GetSelectColor(), 0xFF00FF00u);
             EXPECT_EQ(c.GetCustomAttribute("palletheight"), "200");
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.element);
        CDialogBuilder builder;
        auto root = builder.Create(std::string("<VerticalLayout>") + testCase.element +
                                   "</VerticalLayout>");
        ASSERT_TRUE(root) << builder.GetLastError();
        CControlUI* c = root->FindControl([](CControlUI& x) { return x.GetName() == "c"; });
        ASSERT_NE(c, nullptr);
        testCase.check(*c);
    }
}

TEST_F(BuilderTest, ItemsMarkedSelectedComeUpSelectedSilently) {
    const struct Case {
        const char* layout;  // one list or combo named "c"
        int selected;
    } cases[] = {
        {R"(<List name="c"><ListLabelElement/><ListLabelElement selected="true"/></List>)", 1},
        {R"(<Combo name="c"><ListLabelElement selected="true"/><ListLabelElement/></Combo>)", 0},
        {R"(<List name="c"><ListContainerElement/><ListContainerElement selected="true"><Label/></ListContainerElement></List>)",
         1},
        {R"(<Combo name="c"><ListContainerElement/><ListContainerElement/><ListContainerElement selected="true"/></Combo>)",
         2},
        // The last marked item wins.
        {R"(<List name="c"><ListLabelElement selected="true"/><ListLabelElement selected="true"/><ListLabelElement/></List>)",
         1},
        {R"(<Combo name="c"><ListLabelElement selected="true"/><ListContainerElement/><ListContainerElement selected="true"/></Combo>)",
         2},
        // Unmarked, or marked and then unmarked by the element's own attribute.
        {R"(<List name="c"><ListLabelElement/><ListLabelElement selected="false"/></List>)", -1},
        {R"(<Combo name="c"><ListLabelElement style="sel" selected="false"/></Combo>)", -1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.layout);
        CPaintManagerUI manager;
        manager.Styles().AddStyle("sel", "selected=\"true\"");
        test::RecordingNotifier heard;
        manager.AddNotifier(&heard);
        CDialogBuilder builder;
        auto root =
            builder.Create(std::string("<VerticalLayout>") + testCase.layout + "</VerticalLayout>",
                           nullptr, &manager);
        ASSERT_TRUE(root) << builder.GetLastError();
        manager.AttachDialog(std::move(root));
        loop.RunPending();
        auto* items = dynamic_cast<CListBaseUI*>(manager.FindControl("c"));
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(items->GetCurSel(), testCase.selected);
        for (int i = 0; i < items->GetCount(); ++i) {
            EXPECT_EQ(items->GetListItem(i)->IsSelected(), i == testCase.selected) << i;
        }
        EXPECT_THAT(heard.Types(), ::testing::Not(::testing::Contains("itemselect")));
    }
}

TEST_F(BuilderTest, UnknownAttributesAreKeptAndBadNumbersKeepDefaults) {
    platform::ScopedDebugCapture capture;
    CDialogBuilder builder;
    auto root = builder.Create(
        R"(<Slider name="s" width="wide" height="-" max="lots" value="x" bkcolor="#zz" visible="maybe" vendorthing="42" step="0"/>)");
    ASSERT_TRUE(root);
    auto& slider = dynamic_cast<CSliderUI&>(*root);
    EXPECT_EQ(slider.GetFixedWidth(), 0);
    EXPECT_EQ(slider.GetFixedHeight(), 0);
    EXPECT_EQ(slider.GetMaxValue(), 100);
    EXPECT_EQ(slider.GetValue(), 0);
    EXPECT_EQ(slider.GetBkColor(), 0u);
    EXPECT_TRUE(slider.IsVisible());
    EXPECT_EQ(slider.GetChangeStep(), 1);
    EXPECT_EQ(slider.GetCustomAttribute("vendorthing"), "42");
    EXPECT_FALSE(slider.GetCustomAttribute("width"));
    EXPECT_TRUE(capture.Contains("bad value 'wide' for attribute 'width'"));
}

TEST_F(BuilderTest, BadLayoutsGiveNoTreeAndSayWhy) {
    struct Case {
        const char* layout;
        const char* reason;
    } cases[] = {
        {"<VerticalLayout><Button></VerticalLayout>", "does not parse"},
        {"<VerticalLayout><Gizmo name='x'/></VerticalLayout>", "no control for element 'Gizmo'"},
        {"<Window size='10,10'><Font id='1'/></Window>", "holds no control"},
        {"<VerticalLayout><Button><Label/></Button></VerticalLayout>", "cannot hold children"},
        {"<VerticalLayout><Include source='../outside.xml'/></VerticalLayout>",
         "cannot read layout"},
        {"<VerticalLayout><Include source='x.xml' count='-1'/></VerticalLayout>",
         "bad Include count"},
        {"missing/file.xml", "cannot read layout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        platform::ScopedDebugCapture capture;
        CDialogBuilder builder;
        EXPECT_FALSE(builder.Create(c.layout));
        EXPECT_NE(builder.GetLastError().find(c.reason), std::string::npos)
            << builder.GetLastError();
        EXPECT_TRUE(capture.Contains("CDialogBuilder"));
    }
}

// A product control registered by class name and created from its element name.
class CGaugeUI : public CControlUI {
  public:
    std::string_view GetClass() const override { return "Gauge"; }
    bool SetAttribute(std::string_view name, std::string_view value) override {
        if (name == "level") {
            level = std::string(value);
            return true;
        }
        return CControlUI::SetAttribute(name, value);
    }
    std::string level;
};

class PanelCallback : public IDialogBuilderCallback {
  public:
    std::unique_ptr<CControlUI> CreateControl(std::string_view name) override {
        asked.emplace_back(name);
        if (name == "PanelUI") {
            CDialogBuilder nested;
            return nested.Create(
                "<HorizontalLayout name='panel'><Button name='ok_btn'/></HorizontalLayout>", this);
        }
        return nullptr;
    }
    std::vector<std::string> asked;
};

TEST_F(BuilderTest, FactoryAndCallbackCreateCustomElements) {
    CControlFactory::GetInstance().Register<CGaugeUI>("CGaugeUI");
    PanelCallback callback;
    CDialogBuilder builder;
    auto root = builder.Create(
        "<VerticalLayout><Gauge name='g' level='3'/><PanelUI name='p1' "
        "height='40'/></VerticalLayout>",
        &callback);
    ASSERT_TRUE(root) << builder.GetLastError();
    auto* gauge = dynamic_cast<CGaugeUI*>(
        root->FindControl([](CControlUI& c) { return c.GetName() == "g"; }));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->level, "3");
    // The element's own attributes apply over the sub-layout's root.
    CControlUI* panel = root->FindControl([](CControlUI& c) { return c.GetName() == "p1"; });
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetFixedHeight(), 40);
    EXPECT_NE(panel->FindControl([](CControlUI& c) { return c.GetName() == "ok_btn"; }), nullptr);
    EXPECT_EQ(callback.asked.front(), "VerticalLayout");  // the callback is asked first
}

TEST_F(BuilderTest, PaintingAttributesParseOnceAndMisspellingsAreLoggedOnce) {
    platform::ScopedDebugCapture capture;
    ASSERT_NE(Attach(R"(<VerticalLayout>
        <Button name="a" hotbkcolor="#FF112233" selectedtextcolor="#FF445566" thumbcolor="#FF010101"
                prompttext="enter" cursor="hand" hotbkcolr="#FF000000"/>
        <Button name="b" hotbkcolr="#FF000000" disabledbordercolor="nonsense"/>
      </VerticalLayout>)"),
              nullptr);
    CControlUI* a = pm.FindControl("a");
    EXPECT_EQ(a->GetStateColor(ColorState::Hot, ColorPart::Bk), 0xFF112233u);
    EXPECT_EQ(a->GetStateColor(ColorState::Selected, ColorPart::Text), 0xFF445566u);
    EXPECT_EQ(a->GetPartColor(PartColor::Thumb), 0xFF010101u);
    EXPECT_EQ(a->GetPromptText(), "enter");
    EXPECT_EQ(a->GetCursor(), "hand");
    EXPECT_FALSE(a->GetCustomAttribute("hotbkcolor"));
    EXPECT_EQ(a->GetCustomAttribute("hotbkcolr"), "#FF000000");  // kept, and said once
    EXPECT_EQ(capture.Count("unknown attribute 'hotbkcolr'"), 1u);
    EXPECT_FALSE(pm.FindControl("b")->GetStateColor(ColorState::Disabled, ColorPart::Border));
}

TEST_F(BuilderTest, WindowsAndResourcesReadFontsAndStylesAlike) {
    constexpr const char* kElements = R"(<Font name="Nameless" size="9"/>
        <Font id="2" name="Two" size="13" bold="true"/>
        <Font name="Base" size="11" default="true"/>
        <Style name="dim" value="textcolor=&quot;#FF808080&quot;"/>
        <Default name="Label" value="height=&quot;22&quot;"/>)";
    ASSERT_TRUE(CResourceManager::GetInstance().LoadResourceXml(std::string("<Resource>") +
                                                                kElements + "</Resource>"));
    ASSERT_NE(
        Attach(std::string("<Window>") + kElements + "<Label name='l' style='dim'/></Window>"),
        nullptr);
    struct Case {
        const char* where;
        const FontTable& fonts;
        const StyleTable& styles;
    } cases[] = {{"res.xml", CResourceManager::GetInstance().Fonts(),
                  CResourceManager::GetInstance().Styles()},
                 {"window", pm.Fonts(), pm.Styles()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(c.fonts.Count(), 1u);  // the nameless font without an id names nothing
        ASSERT_NE(c.fonts.Get(2), nullptr);
        EXPECT_TRUE(c.fonts.Get(2)->bold);
        ASSERT_NE(c.fonts.Default(), nullptr);
        EXPECT_EQ(c.fonts.Default()->face, "Base");
        EXPECT_TRUE(c.styles.GetStyle("dim"));
        EXPECT_TRUE(c.styles.GetClassDefault("Label"));
    }
    EXPECT_EQ(pm.FindControl("l")->GetTextColor(), 0xFF808080u);
    EXPECT_EQ(pm.FindControl("l")->GetFixedHeight(), 22);
}

TEST_F(BuilderTest, ACallbackLayoutHoldingItsOwnElementIsABuildError) {
    // A custom element whose sub-layout contains the element again.
    struct SelfContaining : IDialogBuilderCallback {
        std::unique_ptr<CControlUI> CreateControl(std::string_view name) override {
            if (name != "Selfish") return nullptr;
            ++asked;
            CDialogBuilder nested;
            return nested.Create("<VerticalLayout><Selfish/></VerticalLayout>", this);
        }
        int asked = 0;
    } callback;
    platform::ScopedDebugCapture capture;
    CDialogBuilder builder;
    EXPECT_FALSE(builder.Create("<HorizontalLayout><Selfish/></HorizontalLayout>", &callback));
    EXPECT_FALSE(builder.GetLastError().empty());
    EXPECT_LE(callback.asked, CDialogBuilder::kMaxIncludeDepth + 1);
    EXPECT_TRUE(capture.Contains("nested too deeply"));
}

TEST_F(BuilderTest, StylesAndClassDefaultsApplyBeforeOwnAttributes) {
    auto& resources = CResourceManager::GetInstance();
    ASSERT_TRUE(resources.LoadResourceXml(R"(<Resource>
        <Font id="3" name="Verdana" size="30"/>
        <Font name="Verdana" size="14" default="true"/>
        <Style name="title" value="textcolor=&quot;#FF00FF00&quot; font=&quot;3&quot; height=&quot;30&quot;"/>
        <Default name="Button" value="bkcolor=&quot;#FF111111&quot; width=&quot;50&quot;"/>
        <Image name="logo" file="common/logo.png"/>
        <Mystery/>
    </Resource>)"));
    Attach(R"(<Window size="400,300">
        <Style name="local" value="textcolor=&quot;#FF0000FF&quot;"/>
        <VerticalLayout>
          <Label name="a" style="title" height="44"/>
          <Label name="b" style="local"/>
          <Button name="c" width="60"/>
          <Label name="d" style="nosuchstyle" text="kept"/>
        </VerticalLayout></Window>)");
    auto* a = Find<CLabelUI>("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetTextColor(), 0xFF00FF00u);
    EXPECT_EQ(a->GetFont(), 3);
    EXPECT_EQ(a->GetFixedHeight(), 44);  // own attribute wins over the style
    EXPECT_EQ(a->GetStyleName(), "title");
    EXPECT_EQ(Find<CLabelUI>("b")->GetTextColor(), 0xFF0000FFu);
    EXPECT_EQ(Find<CButtonUI>("c")->GetBkColor(), 0xFF111111u);
    EXPECT_EQ(Find<CButtonUI>("c")->GetFixedWidth(), 60);
    EXPECT_EQ(Find<CLabelUI>("d")->GetText(), "kept");
    EXPECT_EQ(pm.GetInitSize(), (Size{400, 300}));
    ASSERT_NE(pm.GetFont(3), nullptr);
    EXPECT_EQ(pm.GetFont(3)->size, 30);
    ASSERT_NE(pm.GetDefaultFont(), nullptr);
    EXPECT_EQ(pm.GetDefaultFont()->size, 14);
    EXPECT_EQ(resources.GetImage("logo"), "common/logo.png");
    // A style set by code later applies too.
    Find<CLabelUI>("b")->SetAttribute("style", "title");
    EXPECT_EQ(Find<CLabelUI>("b")->GetTextColor(), 0xFF00FF00u);
}

TEST_F(BuilderTest, IncludeBuildsSubLayoutsFromTheSkinFolder) {
    auto folder = std::filesystem::path(::testing::TempDir()) /
                  ("skin_include_test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "XML");
    std::ofstream(folder / "XML" / "row.xml")
        << "<Window><HorizontalLayout><Option name='opt' group='g'/></HorizontalLayout></Window>";
    std::ofstream(folder / "XML" / "self.xml")
        << "<VerticalLayout><Include source='XML\\self.xml'/></VerticalLayout>";
    CPaintManagerUI::SetResourcePath(folder);

    CDialogBuilder builder;
    auto root = builder.Create(
        "<VerticalLayout><Include source='XML\\row.xml' count='3'/></VerticalLayout>");
    ASSERT_TRUE(root) << builder.GetLastError();
    auto& box = dynamic_cast<CContainerUI&>(*root);
    ASSERT_EQ(box.GetCount(), 3);
    EXPECT_TRUE(box.GetItemAt(0)->IsGroupScope());

    platform::ScopedDebugCapture capture;
    EXPECT_FALSE(builder.Create("XML/self.xml"));
    EXPECT_NE(builder.GetLastError().find("nested too deeply"), std::string::npos);
}

}  // namespace
}  // namespace korvan::skin
