#include "app/AudioLightHost.h"

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "AudioTestSupport.h"
#include "skin/Slider.h"

namespace korvan::app {
namespace {

using audiolight::test::FakeChannel;
using audiolight::test::FakeProcess;
using audiolight::test::TempDir;

constexpr const char* kPage = R"(<HorizontalLayout name="root">
  <Slider name="R_light_slider" min="0" max="9"/><Label name="R_light_label"/>
  <Slider name="B_light_slider" min="0" max="9"/><Label name="B_light_label"/>
  <Slider name="deng_light_slider" min="0" max="4"/>
</HorizontalLayout>)";

class AudioLightHostTest : public test::SkinPageTest {
  protected:
    AudioLightHostTest() {
        Attach(kPage);
        factory = [this](skin::IMessageLoop& l, audiolight::IAudioLightTargets& targets) {
            audiolight::AudioLinkConfig config;
            config.busFolder = bus.Path();
            auto owned = std::make_unique<FakeChannel>();
            channel = owned.get();
            config.channel = std::move(owned);
            auto process = std::make_unique<FakeProcess>();
            process->running = true;
            config.process = std::move(process);
            config.userStyleFile = bus.Path() / "AudioFile.json";
            config.timing = {std::chrono::hours(1), std::chrono::milliseconds(0)};
            return std::make_unique<audiolight::AudioCaptureLink>(l, targets, std::move(config));
        };
    }
    bool Move(std::string_view slider, int value) {
        auto* control = dynamic_cast<skin::CSliderUI*>(pm.FindControl(slider));
        EXPECT_NE(control, nullptr);
        control->SetValue(value);
        skin::TNotifyUI msg;
        msg.sType = std::string(skin::notify::kValueChanged);
        msg.pSender = control;
        return host->OnColourSlider(msg, pm);
    }

    TempDir bus;
    FakeChannel* channel = nullptr;
    AudioLinkFactory factory;
    std::unique_ptr<AudioLightHost> host;
};

TEST_F(AudioLightHostTest, StartsWithTheWindowAndSendsTheColourSliders) {
    EXPECT_EQ(AudioLightHost::Start({}, nullptr), nullptr);  // no recorder: nothing at all
    host = AudioLightHost::Start(factory, nullptr);
    ASSERT_NE(host, nullptr);
    loop.AdvanceBy(100);
    // No device takes audio yet: attached, never sending.
    EXPECT_EQ(channel->Commands(), (std::vector<std::uint64_t>{0, 3, 110}));
    channel->sent.clear();
    EXPECT_TRUE(Move("R_light_slider", 5));
    EXPECT_TRUE(Move("B_light_slider", 9));
    EXPECT_FALSE(Move("deng_light_slider", 2));
    EXPECT_EQ(channel->Commands(), (std::vector<std::uint64_t>{6, 8}));
    EXPECT_EQ(channel->sent[0].lParam, 5);
    EXPECT_EQ(pm.FindControl("R_light_label")->GetText(), "R 5");
    EXPECT_EQ(pm.FindControl("B_light_label")->GetText(), "B 9");
}

}  // namespace
}  // namespace korvan::app
