// The library as the program uses it: loaded from the SDK folder through the binding, against a
// private PulseAudio server whose null sink and source carry the headset's USB ids.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "PrivateSoundServer.h"
#include "devices/headset/AudioChipLibrary.h"
#include "devices/headset/HeadsetAudio.h"

namespace korvan::audiochip::test {
namespace {

using devices::AudioChipLibrary;
using devices::DataFlow;
using devices::HeadsetAudio;
using korvan::test::PrivateSoundServer;

std::unique_ptr<AudioChipLibrary> LoadShipped() {
    auto loaded = AudioChipLibrary::Load(devices::AudioChipLibraryPath(KORVAN_DATA_DIR));
    EXPECT_TRUE(loaded.library) << loaded.refusal;
    return std::move(loaded.library);
}

// A config folder of the test's own for the library's state file, removed afterwards.
class ScopedConfigHome {
  public:
    ScopedConfigHome()
        : path_(std::filesystem::path(testing::TempDir()) /
                ("korvan-config-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
        ::setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
    }
    ~ScopedConfigHome() {
        ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScopedConfigHome(const ScopedConfigHome&) = delete;
    ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

class HeadsetServerTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!server_.Failure().empty())
            GTEST_SKIP() << "no private sound server: " << server_.Failure();
        audio_ = std::make_unique<HeadsetAudio>(LoadShipped());
        messages_ = audio_->Start();
    }

    PrivateSoundServer server_{{.headsetIds = true}};
    ScopedConfigHome config_;
    std::unique_ptr<HeadsetAudio> audio_;
    std::vector<std::string_view> messages_;
};

TEST_F(HeadsetServerTest, StartFindsTheHeadsetsSinkAndSource) {
    EXPECT_TRUE(messages_.empty());
    ASSERT_TRUE(audio_->Ready());
    EXPECT_EQ(audio_->Output().deviceType, 1u);
    EXPECT_EQ(audio_->Output().state, 1u);
    EXPECT_EQ(audio_->Input().deviceType, 2u);
    EXPECT_TRUE(audio_->VoiceChangerSupported());
    // A null sink is no ALSA card: there is no side tone to offer.
    EXPECT_FALSE(audio_->Read(L"GetAAMaxVol"));
}

TEST_F(HeadsetServerTest, MicrophoneLevelAndMuteReachTheSource) {
    ASSERT_TRUE(audio_->Write(L"VolumeScalarControl", 0.29));
    EXPECT_EQ(server_.Volumes(false, PrivateSoundServer::kSourceName),
              (std::vector<long>{19005, 19005}));
    EXPECT_EQ(devices::LevelFromScalarText(audio_->Read(L"VolumeScalarControl").value_or("")), 29);

    ASSERT_TRUE(audio_->Write(L"MuteControl", 1));
    EXPECT_EQ(server_.Muted(false, PrivateSoundServer::kSourceName), true);
    EXPECT_EQ(audio_->Read(L"MuteControl"), "1");
    ASSERT_TRUE(audio_->Write(L"MuteControl", 0));
    EXPECT_EQ(server_.Muted(false, PrivateSoundServer::kSourceName), false);

    // A change made elsewhere is what the library reads.
    server_.Pactl({"set-source-volume", PrivateSoundServer::kSourceName, "50%"});
    EXPECT_EQ(audio_->Read(L"VolumeScalarControl"), "0.5000");
    // The sink is left alone.
    EXPECT_EQ(server_.Volumes(true, PrivateSoundServer::kSinkName),
              (std::vector<long>{65536, 65536}));
}

TEST(HeadsetServer, PlaybackVolumeReachesTheSink) {
    PrivateSoundServer server({.headsetIds = true});
    if (!server.Failure().empty()) GTEST_SKIP() << server.Failure();
    ScopedConfigHome config;
    auto library = LoadShipped();
    ASSERT_EQ(library->ConfLibInit(), 0);
    library->CreateDeviceList();
    ASSERT_EQ(library->GetDeviceCount(DataFlow::Playback), 1u);
    const AudioDeviceRecord output = library->GetDeviceById(DataFlow::Playback, 0);

    EXPECT_EQ(library->WriteProperty(output, L"VolumeScalarControl", 0.75F, std::int32_t{-1}), 0);
    EXPECT_EQ(server.Volumes(true, PrivateSoundServer::kSinkName),
              (std::vector<long>{49152, 49152}));
    // One channel alone: channel 1 is the right one.
    EXPECT_EQ(library->WriteProperty(output, L"VolumeScalarControl", 0.25F, std::int32_t{1}), 0);
    EXPECT_EQ(server.Volumes(true, PrivateSoundServer::kSinkName),
              (std::vector<long>{49152, 16384}));
    EXPECT_EQ(library->WriteProperty(output, L"MuteControl", std::int32_t{1}, std::monostate{}), 0);
    EXPECT_EQ(server.Muted(true, PrivateSoundServer::kSinkName), true);
    // Out of range levels and channels are refused and change nothing.
    EXPECT_NE(library->WriteProperty(output, L"VolumeScalarControl", 1.5F, std::int32_t{-1}), 0);
    EXPECT_NE(library->WriteProperty(output, L"VolumeScalarControl", 0.5F, std::int32_t{2}), 0);
    EXPECT_EQ(server.Volumes(true, PrivateSoundServer::kSinkName),
              (std::vector<long>{49152, 16384}));
}

TEST_F(HeadsetServerTest, StoredValuesSurviveTheLibrarysRestart) {
    ASSERT_TRUE(audio_->Write(L"Enable_EQ_GFX", 1));
    ASSERT_TRUE(audio_->Write(L"EQ_Slider1", -13));
    ASSERT_TRUE(audio_->Write(L"EQ_Slider10", 18));
    ASSERT_TRUE(audio_->Write(L"MagicVoice_Selection", 3));
    EXPECT_FALSE(audio_->Write(L"MagicVoice_Selection", 4));
    EXPECT_FALSE(audio_->Write(L"EQ_Slider2", 99));

    audio_ = std::make_unique<HeadsetAudio>(LoadShipped());  // unloads and loads again
    ASSERT_TRUE(audio_->Start().empty());
    EXPECT_EQ(audio_->Read(L"Enable_EQ_GFX"), "1");
    EXPECT_EQ(audio_->Read(L"EQ_Slider1"), "-13");
    EXPECT_EQ(audio_->Read(L"EQ_Slider2"), "0");
    EXPECT_EQ(audio_->Read(L"EQ_Slider10"), "18");
    EXPECT_EQ(audio_->Read(L"MagicVoice_Selection"), "3");
    EXPECT_TRUE(std::filesystem::exists(config_.Path() / "KORVAN K7" / "audiochip.json"));
}

TEST_F(HeadsetServerTest, StartupDefaultsLeaveReadableValuesAlone) {
    ASSERT_TRUE(audio_->Write(L"VolumeScalarControl", 0.4));
    audio_->ApplyStartupDefaults();
    EXPECT_EQ(server_.Volumes(false, PrivateSoundServer::kSourceName),
              (std::vector<long>{26214, 26214}));
}

TEST(HeadsetServer, WithoutTheHeadsetNothingIsFound) {
    PrivateSoundServer server({.headsetIds = false});
    if (!server.Failure().empty()) GTEST_SKIP() << server.Failure();
    ScopedConfigHome config;
    auto library = LoadShipped();
    ASSERT_EQ(library->ConfLibInit(), 0);
    library->CreateDeviceList();
    EXPECT_EQ(library->GetDeviceCount(DataFlow::Playback), 0u);
    EXPECT_EQ(library->GetDeviceCount(DataFlow::Recording), 0u);
    const AudioDeviceRecord none = library->GetDeviceById(DataFlow::Playback, 0);
    EXPECT_EQ(none.identifier | none.deviceType | none.opaque | none.state, 0u);
    std::string text;
    EXPECT_EQ(library->ReadProperty(none, L"MuteControl", std::monostate{}, text),
              AUDIOCHIP_NO_DEVICE);

    HeadsetAudio audio(std::move(library));
    EXPECT_TRUE(audio.Start().empty());
    EXPECT_FALSE(audio.Ready());
    EXPECT_FALSE(audio.Write(L"VolumeScalarControl", 0.5));
    EXPECT_EQ(server.Volumes(false, PrivateSoundServer::kSourceName),
              (std::vector<long>{65536, 65536}));
}

TEST(HeadsetServer, AServerThatWentAwayFailsCallsWithoutHanging) {
    auto server =
        std::make_unique<PrivateSoundServer>(PrivateSoundServer::Options{.headsetIds = true});
    if (!server->Failure().empty()) GTEST_SKIP() << server->Failure();
    ScopedConfigHome config;
    HeadsetAudio audio(LoadShipped());
    audio.Start();
    ASSERT_TRUE(audio.Ready());
    const std::string address = ::getenv("PULSE_SERVER");
    server.reset();  // ends the server and waits for it
    ::setenv("PULSE_SERVER", address.c_str(), 1);
    EXPECT_FALSE(audio.Write(L"VolumeScalarControl", 0.5));
    EXPECT_FALSE(audio.Read(L"MuteControl"));
    EXPECT_TRUE(audio.Write(L"EQ_Slider1", 3));  // the stored values do not need the server
    ::unsetenv("PULSE_SERVER");
}

TEST(HeadsetServer, WithoutAServerInitFailsAndStartGoesOn) {
    const std::string folder =
        testing::TempDir() + "korvan-no-server-" + std::to_string(::getpid());
    ::setenv("PULSE_SERVER", ("unix:" + folder + "/none").c_str(), 1);
    HeadsetAudio audio(LoadShipped());
    EXPECT_EQ(audio.Start(), (std::vector<std::string_view>{devices::kConfLibInitFailedText}));
    EXPECT_FALSE(audio.Ready());
    ::unsetenv("PULSE_SERVER");
}

TEST(AudioChipLibrary, IsFoundBesideTheDataOrInTheInstallsLibFolder) {
    const auto prefix =
        std::filesystem::path(testing::TempDir()) / ("korvan-prefix-" + std::to_string(::getpid()));
    const auto data = prefix / "share" / "korvan-k7";
    const auto installed = prefix / "lib" / "korvan-k7" / "SDK" / "libkorvan-audiochip.so";
    std::filesystem::create_directories(data / "SDK");
    EXPECT_EQ(devices::AudioChipLibraryPath(data), data / "SDK" / "libkorvan-audiochip.so");
    std::filesystem::create_directories(installed.parent_path());
    std::ofstream(installed).put('x');
    EXPECT_EQ(devices::AudioChipLibraryPath(data), installed);
    std::ofstream(data / "SDK" / "libkorvan-audiochip.so").put('x');
    EXPECT_EQ(devices::AudioChipLibraryPath(data), data / "SDK" / "libkorvan-audiochip.so");
    std::filesystem::remove_all(prefix);
}

TEST(AudioChipLibrary, RefusesAMissingLibrary) {
    const auto loaded = AudioChipLibrary::Load("/nonexistent/libkorvan-audiochip.so");
    EXPECT_FALSE(loaded.library);
    EXPECT_NE(loaded.refusal.find("could not be loaded"), std::string::npos) << loaded.refusal;
}

TEST(AudioChipLibrary, RefusesALibraryWithoutAnEntryPoint) {
    const auto loaded = AudioChipLibrary::Load(KORVAN_INCOMPLETE_LIBRARY);
    EXPECT_FALSE(loaded.library);
    EXPECT_NE(loaded.refusal.find("PropertyControl"), std::string::npos) << loaded.refusal;
}

TEST(AudioChipLibrary, RefusesAFileThatIsNoLibrary) {
    const auto file = std::filesystem::path(testing::TempDir()) /
                      ("korvan-not-a-library-" + std::to_string(::getpid()) + ".so");
    std::ofstream(file) << "not a library";
    EXPECT_FALSE(AudioChipLibrary::Load(file).library);
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace korvan::audiochip::test
