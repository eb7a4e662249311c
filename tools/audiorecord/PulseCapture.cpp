#include "PulseCapture.h"

#include <pulse/error.h>
#include <pulse/timeval.h>

#include "Spectrum.h"
#include "platform/DebugLog.h"

namespace korvan::audiorecord {

class PulseCapture::Lock {
  public:
    explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Lock() { pa_threaded_mainloop_unlock(loop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

  private:
    pa_threaded_mainloop* loop_;
};

PulseCapture::PulseCapture(Samples samples, std::string device)
    : samples_(std::move(samples)), device_(std::move(device)) {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ != nullptr && pa_threaded_mainloop_start(loop_) < 0) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
    if (loop_ == nullptr) platform::DebugOutput("audiorecord: no sound server main loop");
}

PulseCapture::~PulseCapture() {
    if (loop_ == nullptr) return;
    Stop();
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

void PulseCapture::Start() {
    if (loop_ == nullptr || wanted_) return;
    Lock lock(loop_);
    wanted_ = true;
    Connect();
}

void PulseCapture::Stop() {
    if (loop_ == nullptr || !wanted_) return;
    Lock lock(loop_);
    wanted_ = false;
    Teardown();
}

void PulseCapture::Connect() {
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "KORVAN K7 audio capture");
    if (context_ == nullptr) {
        ScheduleRetry();
        return;
    }
    pa_context_set_state_callback(context_, &PulseCapture::OnContextState, this);
    // Never starts a sound server of its own.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        platform::DebugOutput(std::string("audiorecord: sound server: ") +
                              pa_strerror(pa_context_errno(context_)));
        Teardown();
        ScheduleRetry();
    }
}

void PulseCapture::OpenStream() {
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, kSampleRate, 1};
    stream_ = pa_stream_new(context_, "spectrum", &format, nullptr);
    if (stream_ == nullptr) return;
    pa_stream_set_state_callback(stream_, &PulseCapture::OnStreamState, this);
    pa_stream_set_read_callback(stream_, &PulseCapture::OnRead, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(kBlockSamples * sizeof(float));
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY |
                                                      PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
    if (pa_stream_connect_record(stream_, device_.c_str(), &attr, flags) < 0) {
        platform::DebugOutput(std::string("audiorecord: capture stream: ") +
                              pa_strerror(pa_context_errno(context_)));
    }
}

void PulseCapture::Teardown() {
    streaming_ = false;
    if (stream_ != nullptr) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    if (retry_ != nullptr) {
        pa_threaded_mainloop_get_api(loop_)->time_free(retry_);
        retry_ = nullptr;
    }
}

void PulseCapture::ScheduleRetry() {
    if (retry_ != nullptr || !wanted_) return;
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, 2 * PA_USEC_PER_SEC);
    retry_ = pa_threaded_mainloop_get_api(loop_)->time_new(pa_threaded_mainloop_get_api(loop_),
                                                           &when, &PulseCapture::OnRetry, this);
}

void PulseCapture::OnRetry(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self) {
    auto* capture = static_cast<PulseCapture*>(self);
    api->time_free(event);
    capture->retry_ = nullptr;
    if (capture->wanted_ && capture->context_ == nullptr) capture->Connect();
}

void PulseCapture::OnContextState(pa_context* context, void* self) {
    auto* capture = static_cast<PulseCapture*>(self);
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            capture->OpenStream();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            platform::DebugOutput("audiorecord: sound server connection lost");
            capture->Teardown();
            capture->ScheduleRetry();
            break;
        default:
            break;
    }
}

void PulseCapture::OnStreamState(pa_stream* stream, void* self) {
    auto* capture = static_cast<PulseCapture*>(self);
    switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            capture->streaming_ = true;
            platform::DebugOutput(std::string("audiorecord: capturing ") +
                                  pa_stream_get_device_name(stream));
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            // The monitored output went away; the whole connection is made anew.
            capture->Teardown();
            capture->ScheduleRetry();
            break;
        default:
            break;
    }
}

void PulseCapture::OnRead(pa_stream* stream, std::size_t, void* self) {
    auto* capture = static_cast<PulseCapture*>(self);
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0) return;
        if (bytes == 0) return;
        // A hole in the stream (no data) is skipped.
        if (data != nullptr && capture->samples_) {
            capture->samples_(
                std::span<const float>(static_cast<const float*>(data), bytes / sizeof(float)));
        }
        pa_stream_drop(stream);
    }
}

}  // namespace korvan::audiorecord
