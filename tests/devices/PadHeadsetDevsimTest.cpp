// The mouse pad and headset objects and their pages against the simulated devices of
// korvan-devsim (in-process, through the bridge backend the program uses): the lighting block
// and the LED driver reports after page actions, byte for byte, device-side changes reaching
// the page, and the headset's audio controls reaching the audio library (a fake).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "../skin/SkinTestSupport.h"
#include "DevicePageFactory.h"
#include "FakeAudioChip.h"
#include "PrivateSoundServer.h"
#include "TestFiles.h"
#include "devices/DeviceKinds.h"
#include "devices/LightPicture.h"
#include "devices/headset/AudioChipLibrary.h"
#include "devsim/Simulator.h"
#include "panels/DeviceProfile.h"
#include "platform/hid/DevicePath.h"
#include "platform/hid/DevsimBridgeBackend.h"
#include "skin/DialogBuilder.h"
#include "skin/Edit.h"
#include "skin/Labels.h"
#include "skin/List.h"
#include "skin/ResourceManager.h"
#include "skin/Slider.h"

namespace korvan::devices {
namespace {

using korvan::test::Eventually;
using korvan::test::ReadText;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using devsim::DeviceKind;
using devsim::MemoryArea;
using headset::Word;

const std::filesystem::path kData = std::filesystem::path(KORVAN_SOURCE_DIR) / "data";

using PageFactory = korvan::test::DevicePageFactory;

struct DeviceUnderTest {
    DeviceKind kind;
    std::uint16_t productId;
    const char* page;
    const char* element;
};

class SmallDeviceDevsimTest : public skin::test::SkinTest {
  protected:
    void Open(const DeviceUnderTest& d, const std::function<void(CTarnisUSBDevice&)>& beforeSetup) {
        d_ = d;
        char name[] = "/tmp/korvan-padhs-XXXXXX";
        root_ = ::mkdtemp(name);
        std::string error;
        ASSERT_TRUE(sim.Start({root_ / "bridge", 1ms, false}, &error)) << error;
        ASSERT_TRUE(sim.Plug(d.kind, devsim::Route::Cable));
        backend_ = std::make_shared<platform::DevsimBridgeBackend>(root_ / "bridge");
        factory_ = std::make_unique<PageFactory>(DeviceContext{
            backend_,
            std::make_shared<platform::FixedFolders>(kData, root_ / "data", root_ / "config")});
        auto& resources = skin::CResourceManager::GetInstance();
        resources.SetResourcePath(kData / "skin");
        resources.LoadLanguage("lang/English.xml");
        ASSERT_NE(Attach(ReadText(kData / "skin/XML/DeviceXml" / d.page), factory_.get()), nullptr);
        device_ = Find<CTarnisUSBDevice>(d.element);
        ASSERT_NE(device_, nullptr);
        beforeSetup(*device_);
        device_->Setup(0, {});
        devicelink::DeviceChannel& channel = device_->CommandChannel();
        ASSERT_TRUE(channel.wired().Open(CommandPath(), true, true, true, false));
        channel.SetOpen(true);
        device_->LoadFromDevice();
    }
    void TearDown() override {
        if (device_) device_->Shutdown();
        sim.Stop();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::vector<std::string> Paths() {
        std::vector<std::string> mine;
        for (const std::string& p : backend_->Enumerate().value_or(std::vector<std::string>{}))
            if (platform::ParsePathIds(p).productId == d_.productId) mine.push_back(p);
        return mine;
    }
    std::string PathOf(std::uint32_t collection) {
        for (const std::string& p : Paths())
            if (platform::ParsePathIds(p).collectionNumber == collection) return p;
        return {};
    }
    // The pad's command collection is its fourth; the headset has only one.
    std::string CommandPath() {
        const auto paths = Paths();
        if (paths.size() == 1) return paths[0];
        return PathOf(4);
    }
    Bytes Config(std::size_t at, std::size_t n) {
        const Bytes all = sim.DumpMemory(d_.kind, MemoryArea::Config).value_or(Bytes{});
        return at + n <= all.size() ? Bytes(all.begin() + static_cast<std::ptrdiff_t>(at),
                                            all.begin() + static_cast<std::ptrdiff_t>(at + n))
                                    : Bytes{};
    }
    std::vector<storage::LightMode> Modes(catalog::Product product) {
        return storage::LoadLightModes(
                   kData / catalog::kDefaultDataFolder / storage::kDefaultLightFileName, product)
            .modes;
    }
    // The kept copy a read of on-board profile n gives.
    pad::PadConfigBlock Expected(int profile, catalog::Product product) {
        std::array<std::uint8_t, pad::kPadReadSize> read{};
        const Bytes bytes = Config(pad::PadBlockOffset(profile), read.size());
        std::copy(bytes.begin(), bytes.end(), read.begin());
        return pad::DecodeReadBlock(read, static_cast<std::uint8_t>(profile), Modes(product));
    }
    // Runs the page's timers until `done` or the deadline.
    template <typename F>
    bool PageEventually(F done) {
        return Eventually([&] {
            loop.WaitForPosted(20ms);
            loop.AdvanceBy(600ms);
            return done();
        });
    }

    DeviceUnderTest d_{};
    std::filesystem::path root_;
    devsim::Simulator sim;
    std::shared_ptr<platform::DevsimBridgeBackend> backend_;
    std::unique_ptr<PageFactory> factory_;
    CTarnisUSBDevice* device_ = nullptr;
};

class MousePadDevsimTest : public SmallDeviceDevsimTest {
  protected:
    void SetUp() override {
        Open({DeviceKind::MousePad, 0x1004, "mousepaddevice.xml", "mousepad_page"},
             [](CTarnisUSBDevice&) {});
        pad = dynamic_cast<CTarnisMousePadDevice*>(device_);
        ASSERT_NE(pad, nullptr);
    }
    CTarnisMousePadDevice* pad = nullptr;
};

TEST_F(MousePadDevsimTest, OnBoardProfileSwitchReachesThePageAndOthersDoNot) {
    pad->OnDeviceChanged();
    EXPECT_EQ(pad->KeptBlock(), Expected(0, catalog::Product::MousePad));

    pad->AttachListener(Route::Cable, PathOf(3));
    ASSERT_TRUE(sim.SwitchProfile(DeviceKind::MousePad, 2));
    EXPECT_TRUE(PageEventually([&] { return pad->KeptBlock()[0] == 2; }));
    EXPECT_EQ(pad->KeptBlock(), Expected(2, catalog::Product::MousePad));
    EXPECT_EQ(pad->PreviousBlock(), Expected(0, catalog::Product::MousePad));

    // Another code reads nothing: a silent change stays unseen.
    const std::uint8_t one = 1;
    ASSERT_TRUE(sim.PokeMemory(DeviceKind::MousePad, MemoryArea::Config, 0, std::span(&one, 1)));
    ASSERT_TRUE(sim.SendEvent(DeviceKind::MousePad, 0x0402));
    loop.WaitForPosted(200ms);
    loop.AdvanceBy(1s);
    EXPECT_EQ(pad->KeptBlock()[0], 2);

    // Closed, a read leaves the copy as it is.
    pad->CommandChannel().SetOpen(false);
    EXPECT_EQ(pad->ReadSettings(), 1);
    EXPECT_EQ(pad->KeptBlock()[0], 2);
}

TEST_F(MousePadDevsimTest, LightChangesReachTheBlockByteForByte) {
    pad->OnDeviceChanged();
    const Bytes before = Config(0, 21);
    const auto modes = Modes(catalog::Product::MousePad);
    ASSERT_GE(modes.size(), 9u);
    // Mode, brightness, speed, direction; colour cycling, red, green, blue.
    pad->SetLightParameters(2 | 3 << 8 | 1 << 16 | 1u << 24, 0 | 11 << 8 | 22 << 16 | 33u << 24, 0,
                            0, 0);
    EXPECT_EQ(pad->WriteSettings(0, 0), 1);
    Bytes expected = before;
    expected[1] = static_cast<std::uint8_t>(modes[2].value);
    expected[2] = 3;
    expected[3] = 3;  // 4 - speed
    expected[5] = 0;
    expected[6] = 11;
    expected[7] = 22;
    expected[8] = 33;
    EXPECT_EQ(Config(0, 21), expected);
    EXPECT_EQ(pad->ProfileData().GetLightInfo().selectItem, 2);

    // A mode the pad has no entry for goes out as the first; a second write is the same.
    pad->SetLightParameters(12 | 3 << 8 | 1 << 16, 0, 0, 0, 0);
    pad->WriteSettings(0, 0);
    const Bytes once = Config(0, 21);
    EXPECT_EQ(once[1], modes[0].value);
    pad->WriteSettings(0, 0);
    EXPECT_EQ(Config(0, 21), once);
    EXPECT_EQ(pad->KeptBlock()[1], 12);
}

TEST_F(MousePadDevsimTest, PowerStatusCarriesThePhoneAndTheRoute) {
    Bytes shown;
    pad->SetPowerView([&](std::span<const std::uint8_t> s) { shown.assign(s.begin(), s.end()); });
    pad->RefreshPower();
    EXPECT_EQ(shown, (Bytes{100, 0, 0, 0, 0, 3}));
}

class HeadsetDevsimTest : public SmallDeviceDevsimTest {
  protected:
    void SetUp() override {
        Open({DeviceKind::Headset, 0x1630, "hs6533device.xml", "headset_page"},
             [this](CTarnisUSBDevice& device) {
                 auto& hs = dynamic_cast<CTarnisHS6533Device&>(device);
                 hs.SetAudioChipSource([this] {
                     auto chip = std::make_unique<test::FakeAudioChip>();
                     chip_ = chip.get();
                     return chip;
                 });
                 hs.SetMessageSink([this](std::string_view key) { told.emplace_back(key); });
             });
        hs = dynamic_cast<CTarnisHS6533Device*>(device_);
        ASSERT_NE(hs, nullptr);
        ASSERT_TRUE(hs->AudioReady());
    }
    // What the main window's headset route does with a control's notification.
    void Send(std::string_view control, std::string_view type) {
        skin::TNotifyUI msg;
        msg.sType = type;
        msg.pSender = pm.FindControl(control);
        ASSERT_NE(msg.pSender, nullptr) << control;
        hs->OnPageNotify(msg);
    }
    void Slide(std::string_view control, int value) {
        Find<skin::CSliderUI>(control)->SetValue(value);
        Send(control, skin::notify::kValueChanged);
    }
    void Choose(std::string_view control, bool on = true) {
        Find<skin::COptionUI>(control)->Selected(on, false);
        Send(control, skin::notify::kSelectChanged);
    }

    CTarnisHS6533Device* hs = nullptr;
    test::FakeAudioChip* chip_ = nullptr;
    std::vector<std::string> told;
};

TEST_F(HeadsetDevsimTest, PageLevelsAndSwitchesReachTheAudioLibrary) {
    Slide("6533_MicIn_slider", 42);
    EXPECT_EQ(chip_->values[L"VolumeScalarControl"], "0.42");
    EXPECT_EQ(hs->Audio().WordOf(Word::MicInValue), 42);
    Choose("6533_MicIn_option", !Find<skin::COptionUI>("6533_MicIn_option")->IsSelected());
    EXPECT_EQ(chip_->values[L"MuteControl"], hs->Audio().WordOf(Word::MicInSelect) ? "0" : "1");

    // A refused switch is put back on the page.
    chip_->failing = {L"AAMuteControl"};
    const bool monitoring = Find<skin::COptionUI>("6533_MicMoniter_option")->IsSelected();
    Choose("6533_MicMoniter_option", !monitoring);
    EXPECT_EQ(Find<skin::COptionUI>("6533_MicMoniter_option")->IsSelected(), monitoring);

    Choose("magic_enable_option");
    Choose("magic_option_2");
    EXPECT_EQ(chip_->values[L"Enable_MAGICVOICE"], "1");
    EXPECT_EQ(chip_->values[L"MagicVoice_Selection"], "1");
    EXPECT_TRUE(Find<skin::CControlUI>("magic_option_layout")->IsEnabled());

    // The profile file keeps them for the next start.
    storage::CHs6533Profiledata saved;
    saved.Load(hs->CurrentProfileFile());
    EXPECT_EQ(saved.GetHeadsetSettings()[Word::MicInValue], 42);
    EXPECT_EQ(saved.GetHeadsetSettings()[Word::MagicType], 2);
}

TEST_F(HeadsetDevsimTest, EqualiserPageFlow) {
    Choose("6533_eq_option_7");
    EXPECT_EQ(Find<skin::CSliderUI>("6533_eq_hz_slider_0")->GetValue(), 14);
    EXPECT_EQ(chip_->values[L"EQ_Slider1"], "14");
    EXPECT_FALSE(Find<skin::CControlUI>("custom_eq_option_layout")->IsEnabled());

    Slide("6533_eq_hz_slider_3", -5);
    EXPECT_TRUE(Find<skin::COptionUI>("6533_eq_option_13")->IsSelected());
    EXPECT_TRUE(Find<skin::CControlUI>("custom_eq_option_layout")->IsEnabled());
    EXPECT_EQ(chip_->values[L"EQ_Slider4"], "-5");

    Find<skin::CControlUI>("custom_eq_name_edit")->SetText("Evening");
    Send("hs_EQ_btn_save", skin::notify::kClick);
    auto* combo = Find<skin::CComboUI>("custom_eq_name_combo");
    EXPECT_EQ(combo->GetCount(), 1);
    EXPECT_EQ(combo->GetCurSel(), 0);
    Find<skin::CControlUI>("custom_eq_name_edit")->SetText("EVENING");
    Send("hs_EQ_btn_save", skin::notify::kClick);
    EXPECT_EQ(told, std::vector<std::string>{"message_text_5"});

    Send("hs_EQ_btn_delete", skin::notify::kClick);
    EXPECT_EQ(combo->GetCount(), 0);
    EXPECT_TRUE(Find<skin::COptionUI>("6533_eq_option_1")->IsSelected());
    EXPECT_EQ(Find<skin::CSliderUI>("6533_eq_hz_slider_0")->GetValue(), 7);
}

TEST_F(HeadsetDevsimTest, LightOnThePageReachesTheLedDriversByteForByte) {
    // Static red at full brightness: every LED's red register value is limited to 247.
    hs->SetLightParameters(3 | 4 << 8 | 2 << 16, 0 | 255 << 8, 0, 0, 0);
    // Every LED red alike, then the light thread holds still while the reports are built (a
    // slow machine could otherwise catch the effect between two frames).
    ASSERT_TRUE(Eventually([&] {
        const std::uint32_t colour = hs->GetLedColour(0);
        if (colour == 0 || (colour & 0xFFFF00) != 0) return false;
        for (int i = 1; i < static_cast<int>(hs->LightCount()); ++i)
            if (hs->GetLedColour(i) != colour) return false;
        return true;
    }));
    hs->StopLightThread();
    sim.ClearTraffic();
    const std::size_t before = sim.LedReports().size();
    hs->RenderLights();
    std::vector<Bytes> reports;
    EXPECT_TRUE(Eventually([&] {
        reports = sim.LedReports();
        return reports.size() >= before + 12;
    }));
    ASSERT_GE(reports.size(), 12u) << hs->LedReportsSent() << " " << hs->LedReportsFailed();
    reports.erase(reports.begin(), reports.end() - 12);
    const std::uint8_t red = static_cast<std::uint8_t>(
        std::min<unsigned>((255u * (hs->GetLedColour(0) >> 24)) >> 8, 247));
    const Bytes first = {0xFF, 0x22, 0xAA, 0, red, red, red, red, red, red, red, 0, 0, 0, 0, 0, 0};
    const Bytes second = {0xFF, 0x22, 0xAD, 0, red, red, red, red, red, red, red, 0, 0, 0, 0, 0, 0};
    const Bytes green = {0xFF, 0x44, 0xAE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(reports[0], first);
    EXPECT_EQ(reports[1], second);
    EXPECT_EQ(reports[7], green);
    EXPECT_EQ(hs->LedReportsFailed(), 0u);

    // The same frame is not sent again: the drivers keep what they show.
    const std::size_t once = hs->LedReportsSent();
    hs->RenderLights();
    EXPECT_EQ(hs->LedReportsSent(), once);

    // With the software's light control off nothing is sent.
    hs->SetSoftwareLightControl(false);
    const std::size_t sent = hs->LedReportsSent();
    hs->RenderLights();
    EXPECT_EQ(hs->LedReportsSent(), sent);
}

// The headset's LEDs show what the program streams to them: its frames go on while the page is
// off screen, where a preview alone rests.
TEST_F(HeadsetDevsimTest, FramesGoOnWhileThePageIsOffScreen) {
    // The headset's own wave with colour cycling: every frame shows other colours.
    hs->SetLightParameters(0 | 4 << 8 | 4 << 16, 1, 0, 0, 0);
    hs->SetPageOnScreen(false);
    hs->SetVisible(false);
    ASSERT_TRUE(Eventually([&] { return hs->GetLedColour(0) != 0; }));
    const std::uint32_t seen = hs->GetLedColour(0);
    EXPECT_TRUE(Eventually([&] { return hs->GetLedColour(0) != seen; }));
}

TEST_F(HeadsetDevsimTest, DeviceSideChangeOnTheSingleCollectionReachesThePage) {
    // No listener row: the headset listens on its command collection by itself.
    ASSERT_TRUE(sim.SwitchProfile(DeviceKind::Headset, 1));
    EXPECT_TRUE(PageEventually([&] { return hs->KeptBlock()[0] == 1; }));
    EXPECT_EQ(hs->KeptBlock(), Expected(1, catalog::Product::Headset));

    // Replugged (the connection monitor reopens the channel and reloads): still heard.
    ASSERT_TRUE(sim.Unplug(DeviceKind::Headset, devsim::Route::Cable));
    ASSERT_TRUE(sim.Plug(DeviceKind::Headset, devsim::Route::Cable));
    devicelink::DeviceChannel& channel = hs->CommandChannel();
    channel.wired().Close();
    ASSERT_TRUE(channel.wired().Open(CommandPath(), true, true, true, false));
    hs->LoadFromDevice();
    ASSERT_TRUE(sim.SwitchProfile(DeviceKind::Headset, 3));
    EXPECT_TRUE(PageEventually([&] { return hs->KeptBlock()[0] == 3; }));
}

// The whole path: the page's microphone slider, the shipped audio library and a sound server of
// the test's own whose source carries the headset's USB ids.
class HeadsetSoundServerTest : public SmallDeviceDevsimTest {
  protected:
    void SetUp() override {
        if (!server_.Failure().empty())
            GTEST_SKIP() << "no private sound server: " << server_.Failure();
        config_ = std::filesystem::path(testing::TempDir()) /
                  ("korvan-padhs-config-" + std::to_string(::getpid()));
        std::filesystem::create_directories(config_);
        ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        Open({DeviceKind::Headset, 0x1630, "hs6533device.xml", "headset_page"},
             [](CTarnisUSBDevice& device) {
                 dynamic_cast<CTarnisHS6533Device&>(device).SetAudioChipSource([] {
                     auto loaded = AudioChipLibrary::Load(AudioChipLibraryPath(KORVAN_DATA_DIR));
                     EXPECT_TRUE(loaded.library) << loaded.refusal;
                     return std::unique_ptr<IAudioChip>(std::move(loaded.library));
                 });
             });
        hs = dynamic_cast<CTarnisHS6533Device*>(device_);
        ASSERT_NE(hs, nullptr);
    }
    void TearDown() override {
        SmallDeviceDevsimTest::TearDown();
        ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        if (!config_.empty()) std::filesystem::remove_all(config_, ec);
    }

    korvan::test::PrivateSoundServer server_{{.headsetIds = true}};
    std::filesystem::path config_;
    CTarnisHS6533Device* hs = nullptr;
};

TEST_F(HeadsetSoundServerTest, MicrophoneLevelOnThePageIsTheSourceVolume) {
    ASSERT_TRUE(hs->AudioReady());
    // The equaliser is offered behind its tab.
    EXPECT_TRUE(Find<skin::CControlUI>("6533_voice_Op_tab")->IsVisible());
    EXPECT_TRUE(Find<skin::CControlUI>("Voice6533ControlItem")->IsVisibleFlag());
    // A null source has no side tone: the monitoring row is not offered.
    EXPECT_FALSE(Find<skin::CControlUI>("monitor_layout")->IsVisible());
    Find<skin::CSliderUI>("6533_MicIn_slider")->SetValue(29);
    skin::TNotifyUI msg;
    msg.sType = skin::notify::kValueChanged;
    msg.pSender = pm.FindControl("6533_MicIn_slider");
    hs->OnPageNotify(msg);
    EXPECT_EQ(server_.Volumes(false, korvan::test::PrivateSoundServer::kSourceName),
              (std::vector<long>{19005, 19005}));
    EXPECT_EQ(hs->Audio().WordOf(Word::MicInValue), 29);
}

}  // namespace
}  // namespace korvan::devices
