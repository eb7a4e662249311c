// The library's working part against a fake sound server, side tone and store: which devices
// count as the headset, how records are checked, and how each property's values are mapped.
#include "audiochip/Chip.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace korvan::audiochip {
namespace {

struct FakeServer final : ISoundServer {
    std::optional<std::vector<ServerDevice>> devices = std::vector<ServerDevice>{};
    std::map<std::string, DeviceLevel> levels;
    int writes = 0;

    std::optional<std::vector<ServerDevice>> Devices() override { return devices; }
    std::optional<DeviceLevel> Level(Direction, const std::string& name) override {
        const auto it = levels.find(name);
        if (it == levels.end()) return std::nullopt;
        return it->second;
    }
    bool SetVolume(Direction, const std::string& name, const std::vector<float>& c) override {
        ++writes;
        levels[name].channels = c;
        return true;
    }
    bool SetMute(Direction, const std::string& name, bool muted) override {
        ++writes;
        levels[name].muted = muted;
        return true;
    }
};

struct FakeSideTone final : ISideTone {
    SideToneLevel* level;
    explicit FakeSideTone(SideToneLevel* l) : level(l) {}
    std::optional<SideToneLevel> Level() override { return *level; }
    bool SetVolume(int channel, std::int64_t value) override {
        if (channel < 0) {
            for (auto& c : level->channels) c = value;
        } else {
            level->channels[static_cast<std::size_t>(channel)] = value;
        }
        return true;
    }
    bool SetMute(bool muted) override {
        level->muted = muted;
        return true;
    }
};

struct MemoryStore final : IStateStore {
    std::map<std::string, std::int32_t>* values;
    bool fail = false;
    explicit MemoryStore(std::map<std::string, std::int32_t>* v) : values(v) {}
    std::optional<std::int32_t> Get(const std::string& key) const override {
        const auto it = values->find(key);
        if (it == values->end()) return std::nullopt;
        return it->second;
    }
    bool Set(const std::string& key, std::int32_t value) override {
        if (fail) return false;
        (*values)[key] = value;
        return true;
    }
};

ServerDevice Headset(Direction direction, std::string name, std::optional<int> card = {}) {
    return {direction, std::move(name), "0c76", "1630", card};
}

using Buffer = std::array<char, AUDIOCHIP_BUFFER_SIZE>;

class ChipTest : public testing::Test {
  protected:
    void Make(std::vector<ServerDevice> devices) {
        auto server = std::make_unique<FakeServer>();
        server->devices = std::move(devices);
        server->levels["sink"] = {{1.0F, 1.0F}, false};
        server->levels["mic"] = {{1.0F}, false};
        server_ = server.get();
        auto store = std::make_unique<MemoryStore>(&stored_);
        store_ = store.get();
        chip_ = std::make_unique<Chip>(
            std::move(server),
            [this](int card) -> std::unique_ptr<ISideTone> {
                if (card != 3 || !sideTonePresent_) return nullptr;
                return std::make_unique<FakeSideTone>(&sideTone_);
            },
            std::move(store));
        ASSERT_EQ(chip_->CreateDeviceList(), AUDIOCHIP_OK);
    }
    void MakeHeadset() {
        Make({Headset(Direction::Playback, "sink"), Headset(Direction::Capture, "mic", 3)});
        chip_->DeviceById(AUDIOCHIP_FLOW_PLAYBACK, 0, output_);
        chip_->DeviceById(AUDIOCHIP_FLOW_RECORDING, 0, input_);
    }

    int Read(const AudioDeviceRecord& device, const char* property, std::string& text,
             std::optional<std::int32_t> channel = {}) {
        Buffer value{}, parameter{};
        if (channel) std::memcpy(parameter.data(), &*channel, 4);
        const int result = chip_->Property(device, property, value.data(),
                                           channel ? parameter.data() : nullptr, AUDIOCHIP_READ);
        text = value.data();
        return result;
    }
    template <typename T>
    int Write(const AudioDeviceRecord& device, const char* property, T number,
              std::optional<std::int32_t> channel = {}) {
        Buffer value{}, parameter{};
        std::memcpy(value.data(), &number, sizeof number);
        if (channel) std::memcpy(parameter.data(), &*channel, 4);
        return chip_->Property(device, property, value.data(), channel ? parameter.data() : nullptr,
                               AUDIOCHIP_WRITE);
    }

    FakeServer* server_ = nullptr;
    MemoryStore* store_ = nullptr;
    std::map<std::string, std::int32_t> stored_;
    SideToneLevel sideTone_{0, 32, {8, 8}, false};
    bool sideTonePresent_ = true;
    std::unique_ptr<Chip> chip_;
    AudioDeviceRecord output_{}, input_{};
};

TEST(UsbId, MatchesTheFormsServersUse) {
    EXPECT_TRUE(SameUsbId("0c76", "0c76"));
    EXPECT_TRUE(SameUsbId("0C76", "0c76"));
    EXPECT_TRUE(SameUsbId("0x0c76", "0c76"));
    EXPECT_FALSE(SameUsbId("", "0c76"));
    EXPECT_FALSE(SameUsbId("0c7", "0c76"));
    EXPECT_FALSE(SameUsbId("0c761", "0c76"));
}

TEST_F(ChipTest, ListsOnlyTheHeadsetsEndpoints) {
    Make({{Direction::Playback, "speakers", "8086", "1630", {}},
          {Direction::Playback, "other", "0c76", "1631", {}},
          Headset(Direction::Playback, "sink"),
          Headset(Direction::Capture, "mic")});
    std::uint32_t playback = 9, recording = 9;
    EXPECT_EQ(chip_->DeviceCount(AUDIOCHIP_FLOW_PLAYBACK, playback), AUDIOCHIP_OK);
    EXPECT_EQ(chip_->DeviceCount(AUDIOCHIP_FLOW_RECORDING, recording), AUDIOCHIP_OK);
    EXPECT_EQ(playback, 1u);
    EXPECT_EQ(recording, 1u);
    EXPECT_EQ(chip_->DeviceCount(2, playback), AUDIOCHIP_BAD_ARGUMENT);

    AudioDeviceRecord record{};
    ASSERT_EQ(chip_->DeviceById(AUDIOCHIP_FLOW_PLAYBACK, 0, record), AUDIOCHIP_OK);
    EXPECT_EQ(record.deviceType, 1u);
    EXPECT_EQ(record.state, 1u);
    ASSERT_EQ(chip_->DeviceById(AUDIOCHIP_FLOW_RECORDING, 0, record), AUDIOCHIP_OK);
    EXPECT_EQ(record.deviceType, 2u);
    EXPECT_EQ(chip_->DeviceById(AUDIOCHIP_FLOW_RECORDING, 1, record), AUDIOCHIP_NO_DEVICE);
    EXPECT_EQ(record.identifier | record.deviceType | record.opaque | record.state, 0u);
}

TEST_F(ChipTest, RecordsFromAnEarlierListOrAlteredAreRefused) {
    MakeHeadset();
    std::string text;
    ASSERT_EQ(Read(output_, "MuteControl", text), AUDIOCHIP_OK);
    AudioDeviceRecord altered = output_;
    altered.deviceType = 2;
    EXPECT_EQ(Read(altered, "MuteControl", text), AUDIOCHIP_NO_DEVICE);
    ASSERT_EQ(chip_->CreateDeviceList(), AUDIOCHIP_OK);
    EXPECT_EQ(Read(output_, "MuteControl", text), AUDIOCHIP_NO_DEVICE);
}

TEST_F(ChipTest, AFailingServerListsNothing) {
    MakeHeadset();
    server_->devices.reset();
    EXPECT_EQ(chip_->CreateDeviceList(), AUDIOCHIP_SERVER_FAILED);
    std::uint32_t count = 9;
    chip_->DeviceCount(AUDIOCHIP_FLOW_PLAYBACK, count);
    EXPECT_EQ(count, 0u);
}

TEST_F(ChipTest, PropertiesBelongToTheirDevice) {
    MakeHeadset();
    struct Case {
        const char* property;
        bool onOutput;
        bool onInput;
    };
    for (const Case& c :
         {Case{"VolumeScalarControl", true, true}, Case{"MuteControl", true, true},
          Case{"EQ_Slider3", true, false}, Case{"Enable_EQ_GFX", true, false},
          Case{"Enable_MAGICVOICE", false, true}, Case{"AAVolumeScalarControl", false, true},
          Case{"GetSupportFeature", true, true}, Case{"NoSuchProperty", false, false},
          Case{"eq_slider3", false, false}}) {
        std::string text;
        EXPECT_EQ(Read(output_, c.property, text) == AUDIOCHIP_OK, c.onOutput) << c.property;
        EXPECT_EQ(Read(input_, c.property, text) == AUDIOCHIP_OK, c.onInput) << c.property;
    }
}

TEST_F(ChipTest, VolumesByChannel) {
    MakeHeadset();
    std::string text;
    ASSERT_EQ(Write(output_, "VolumeScalarControl", 0.5F, 1), AUDIOCHIP_OK);
    EXPECT_EQ(server_->levels["sink"].channels, (std::vector<float>{1.0F, 0.5F}));
    ASSERT_EQ(Read(output_, "VolumeScalarControl", text, 1), AUDIOCHIP_OK);
    EXPECT_EQ(text, "0.5000");
    // All channels read as the loudest one.
    ASSERT_EQ(Read(output_, "VolumeScalarControl", text, -1), AUDIOCHIP_OK);
    EXPECT_EQ(text, "1.0000");
    ASSERT_EQ(Write(output_, "VolumeScalarControl", 0.25F, -1), AUDIOCHIP_OK);
    EXPECT_EQ(server_->levels["sink"].channels, (std::vector<float>{0.25F, 0.25F}));
    ASSERT_EQ(Read(output_, "VolumeControl", text), AUDIOCHIP_OK);
    EXPECT_EQ(text, "25");
    EXPECT_EQ(Write(output_, "VolumeControl", std::int32_t{60}), AUDIOCHIP_OK);
    EXPECT_EQ(server_->levels["sink"].channels, (std::vector<float>{0.6F, 0.6F}));
}

TEST_F(ChipTest, BadValuesAreRefusedBeforeTheServerSeesThem) {
    MakeHeadset();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Write(input_, "VolumeScalarControl", nan, -1), AUDIOCHIP_BAD_ARGUMENT);
    EXPECT_EQ(Write(input_, "VolumeScalarControl", 1.01F, -1), AUDIOCHIP_BAD_ARGUMENT);
    EXPECT_EQ(Write(input_, "VolumeScalarControl", -0.1F, -1), AUDIOCHIP_BAD_ARGUMENT);
    EXPECT_EQ(Write(input_, "VolumeScalarControl", 0.5F, 1), AUDIOCHIP_BAD_ARGUMENT);  // mono
    EXPECT_EQ(Write(input_, "VolumeScalarControl", 0.5F, -2), AUDIOCHIP_BAD_ARGUMENT);
    EXPECT_EQ(Write(input_, "VolumeControl", std::int32_t{101}), AUDIOCHIP_BAD_ARGUMENT);
    EXPECT_EQ(Write(input_, "MuteControl", std::int32_t{2}), AUDIOCHIP_BAD_ARGUMENT);
    EXPECT_EQ(Write(input_, "GetSupportFeature", std::int32_t{1}), AUDIOCHIP_NOT_AVAILABLE);
    EXPECT_EQ(server_->writes, 0);

    EXPECT_EQ(Write(output_, "EQ_Slider1", std::int32_t{25}), AUDIOCHIP_BAD_ARGUMENT);
    EXPECT_EQ(Write(output_, "EQ_Slider1", std::int32_t{-25}), AUDIOCHIP_BAD_ARGUMENT);
    EXPECT_EQ(Write(input_, "MagicVoice_Selection", std::int32_t{4}), AUDIOCHIP_BAD_ARGUMENT);
    EXPECT_EQ(Write(input_, "Enable_MAGICVOICE", std::int32_t{-1}), AUDIOCHIP_BAD_ARGUMENT);
    EXPECT_TRUE(stored_.empty());
}

TEST_F(ChipTest, StoredValuesKeepTheirDevicesApart) {
    MakeHeadset();
    std::string text;
    ASSERT_EQ(Read(output_, "EQ_Slider4", text), AUDIOCHIP_OK);
    EXPECT_EQ(text, "0");  // never written
    ASSERT_EQ(Write(output_, "EQ_Slider4", std::int32_t{-13}), AUDIOCHIP_OK);
    ASSERT_EQ(Write(input_, "MagicVoice_Selection", std::int32_t{2}), AUDIOCHIP_OK);
    EXPECT_EQ(stored_, (std::map<std::string, std::int32_t>{{"input.MagicVoice_Selection", 2},
                                                            {"output.EQ_Slider4", -13}}));
    ASSERT_EQ(Read(output_, "EQ_Slider4", text), AUDIOCHIP_OK);
    EXPECT_EQ(text, "-13");

    store_->fail = true;
    EXPECT_EQ(Write(output_, "EQ_Slider4", std::int32_t{5}), AUDIOCHIP_STORE_FAILED);
    ASSERT_EQ(Read(output_, "EQ_Slider4", text), AUDIOCHIP_OK);
    EXPECT_EQ(text, "-13");
}

TEST_F(ChipTest, SideToneMapsLevelsOntoTheMixerRange) {
    MakeHeadset();
    std::string text;
    ASSERT_EQ(Read(input_, "GetAAMaxVol", text), AUDIOCHIP_OK);
    EXPECT_EQ(text, "32");
    ASSERT_EQ(Write(input_, "AAVolumeScalarControl", 0.75F, 0), AUDIOCHIP_OK);
    EXPECT_EQ(sideTone_.channels, (std::vector<std::int64_t>{24, 8}));
    ASSERT_EQ(Read(input_, "AAVolumeScalarControl", text, 0), AUDIOCHIP_OK);
    EXPECT_EQ(text, "0.7500");
    ASSERT_EQ(Read(input_, "AAVolumeControl", text, 1), AUDIOCHIP_OK);
    EXPECT_EQ(text, "8");
    EXPECT_EQ(Write(input_, "AAVolumeControl", std::int32_t{33}, 0), AUDIOCHIP_BAD_ARGUMENT);
    ASSERT_EQ(Write(input_, "AAMuteControl", std::int32_t{1}), AUDIOCHIP_OK);
    EXPECT_EQ(sideTone_.muted, true);
    ASSERT_EQ(Read(input_, "GetSupportFeature", text), AUDIOCHIP_OK);
    EXPECT_EQ(text, "131079,0,0,0,0,0,0");  // volume, mute, side tone, voice changer

    sideTone_.muted.reset();  // a control without a switch
    EXPECT_EQ(Read(input_, "AAMuteControl", text), AUDIOCHIP_NOT_AVAILABLE);
    sideTonePresent_ = false;
    EXPECT_EQ(Read(input_, "GetAAMaxVol", text), AUDIOCHIP_NOT_AVAILABLE);
    ASSERT_EQ(Read(input_, "GetSupportFeature", text), AUDIOCHIP_OK);
    EXPECT_EQ(text, "131075,0,0,0,0,0,0");
}

}  // namespace
}  // namespace korvan::audiochip
