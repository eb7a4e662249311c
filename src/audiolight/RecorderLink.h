#pragma once
// The commands to the recorder, on the main window's thread: the start sequence (find the
// recorder, remember it, 0, 3, 1), the stop sequence (find it again, 2, 4, 5), the colour
// levels 6-8 and the style colour. Sending on while no device shows an audio light mode would
// have the recorder capture for nobody, so command 1 goes out only while capture is wanted and
// command 2 stops it when the wish ends.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audiolight/RecorderProtocol.h"
#include "platform/ipc/MessageBus.h"

namespace korvan::audiolight {

// The way to the recorder: whether its endpoint exists, and sending to it.
class IRecorderChannel {
  public:
    virtual ~IRecorderChannel() = default;
    virtual bool Find() = 0;
    // False when nobody took the message.
    virtual bool Send(const platform::BusMessage& message) = 0;
};

class BusRecorderChannel final : public IRecorderChannel {
  public:
    explicit BusRecorderChannel(std::filesystem::path folder) : folder_(std::move(folder)) {}
    bool Find() override;
    bool Send(const platform::BusMessage& message) override;

  private:
    std::filesystem::path folder_;
};

class RecorderLink {
  public:
    RecorderLink(IRecorderChannel& channel, std::string ownEndpoint, std::int64_t ownId);

    // `styleColour`, when given, goes out before capture is asked for, so the first frames
    // already carry the style's colour.
    void StartSequence(bool captureWanted, const std::vector<std::uint8_t>& styleColour = {});
    void StopSequence();
    // Command 1 or 2 when the wish changes, to the remembered recorder.
    void SetCaptureWanted(bool wanted);
    // Commands 6, 7, 8 ("R_light_slider", "G_light_slider", "B_light_slider").
    void SendColourLevel(RecorderCommand command, std::int32_t level);
    // The style colour message (copy-data kind 10); nothing while the recorder is unknown.
    void SendStyleColour(const std::vector<std::uint8_t>& payload);

    bool RecorderKnown() const { return known_; }
    bool CaptureWanted() const { return wanted_; }

  private:
    bool Command(RecorderCommand command, std::int64_t param,
                 std::vector<std::uint8_t> payload = {});

    IRecorderChannel& channel_;
    std::string ownEndpoint_;
    std::int64_t ownId_;
    bool known_ = false;
    bool wanted_ = false;
};

}  // namespace korvan::audiolight
