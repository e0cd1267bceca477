#include "tests/support/sink_recorder.h"

#include <pulse/pulseaudio.h>
#include <time.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/wave_image.h"
#include "tests/support/pulse_client.h"

double WallSeconds() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

namespace {

// The places where the arrivals fall behind the sink's clock and stay behind:
// each arrival's lateness is its time less the time its frames take to play;
// it jitters with the server's delivery, but every later one is late by at
// least what was lost. The null sink plays by the same monotonic clock.
long TimeGaps(const std::vector<SinkRecorder::Arrival>& arrivals, int rate, int latencyMsec) {
  const std::size_t n = arrivals.size();
  if (n < 2) return 0;
  std::vector<double> lateness(n);
  for (std::size_t i = 0; i < n; ++i)
    lateness[i] = std::chrono::duration<double>(arrivals[i].at - arrivals[0].at).count() -
                  static_cast<double>(arrivals[i].frames) / rate;
  std::vector<double> fromHereOn(lateness);  // the least lateness of each arrival and those after it
  for (std::size_t i = n - 1; i-- > 0;) fromHereOn[i] = std::min(lateness[i], fromHereOn[i + 1]);
  const auto hold = static_cast<std::size_t>(SinkRecorder::kGapHoldSeconds * rate);
  const double jitter = std::max(SinkRecorder::kGapSeconds, latencyMsec / 4000.0);
  long gaps = 0;
  double least = lateness[0];  // so far, since the last gap
  for (std::size_t i = 1; i < n && arrivals[n - 1].frames - arrivals[i].frames >= hold; ++i) {
    if (fromHereOn[i] - least > jitter) {
      ++gaps;
      least = fromHereOn[i];
    }
    least = std::min(least, lateness[i]);
  }
  return gaps;
}

}  // namespace

// A libpulse client of its own on a thread of its own, so that recording
// never waits on the code under test.
struct SinkRecorder::Stream {
  Stream(int latencyMsec, bool timingReports, int rate)
      : latencyMsec(latencyMsec), timingReports(timingReports), rate(rate) {
    client.emplace(
        "sink recorder", [this](pa_context* c, pa_mainloop_api* a) { Open(c, a); }, [this] { Close(); });
  }

  void Stop() { client.reset(); }

  // The record stream on the monitor, and the timer of the timing reports.
  void Open(pa_context* c, pa_mainloop_api* a) {
    if (stream != nullptr) return;
    api = a;
    const pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(rate), kChannels};
    stream = pa_stream_new(c, "sink recorder", &spec, nullptr);
    pa_stream_set_read_callback(stream, OnRead, this);
    pa_stream_set_overflow_callback(stream, OnOverflow, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(latencyMsec) * 1000, &spec));
    pa_stream_connect_record(stream, "tone.monitor", &attr, PA_STREAM_ADJUST_LATENCY);
    if (timingReports) {
      timer = api->time_new(api, nullptr, OnTimer, this);
      RestartTimer();
    }
  }

  void Close() {
    if (timer != nullptr) api->time_free(timer);
    if (stream != nullptr) {
      pa_stream_disconnect(stream);
      pa_stream_unref(stream);
    }
  }

  static void OnRead(pa_stream* p, std::size_t, void* self) {
    auto* s = static_cast<Stream*>(self);
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(p) > 0 && pa_stream_peek(p, &data, &bytes) == 0 && bytes > 0) {
      std::lock_guard lock(s->mutex);
      if (data == nullptr) {
        ++s->holes;
        s->samples.insert(s->samples.end(), bytes / 2, 0);
      } else {
        const auto* first = static_cast<const std::int16_t*>(data);
        s->samples.insert(s->samples.end(), first, first + bytes / 2);
      }
      s->arrivals.push_back({s->samples.size() / kChannels, std::chrono::steady_clock::now(), WallSeconds()});
      pa_stream_drop(p);
    }
  }

  static void OnOverflow(pa_stream*, void* self) {
    auto* s = static_cast<Stream*>(self);
    std::lock_guard lock(s->mutex);
    ++s->overruns;
  }

  void RestartTimer() {
    timeval at{};
    pa_timeval_add(pa_gettimeofday(&at), 20000);
    api->time_restart(timer, &at);
  }

  static void OnTimer(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
    auto* s = static_cast<Stream*>(self);
    if (pa_stream_get_state(s->stream) == PA_STREAM_READY) {
      pa_operation* op = pa_stream_update_timing_info(s->stream, OnTiming, s);
      if (op != nullptr) pa_operation_unref(op);
    }
    s->RestartTimer();
  }

  // The stream time playing at the sink when the server wrote the report:
  // the monitor's queue position, less what the sink has rendered ahead.
  static void OnTiming(pa_stream* p, int success, void* self) {
    auto* s = static_cast<Stream*>(self);
    const pa_timing_info* t = pa_stream_get_timing_info(p);
    if (!success || t == nullptr || t->write_index_corrupt) return;
    const double playing = static_cast<double>(t->write_index) / kBytesPerFrame / s->rate +
                           (static_cast<double>(t->source_usec) - static_cast<double>(t->sink_usec)) / 1e6;
    const double at = static_cast<double>(t->timestamp.tv_sec) + static_cast<double>(t->timestamp.tv_usec) / 1e6;
    std::lock_guard lock(s->mutex);
    s->origins.push_back({at, at - playing});
  }

  const int latencyMsec;
  const bool timingReports;
  const int rate;
  pa_mainloop_api* api = nullptr;
  pa_stream* stream = nullptr;
  pa_time_event* timer = nullptr;

  std::mutex mutex;
  std::vector<std::int16_t> samples;
  std::vector<Arrival> arrivals;
  std::vector<Origin> origins;
  long holes = 0;
  long overruns = 0;
  std::optional<PulseClient> client;  // last: it goes first
};

SinkRecorder::SinkRecorder(int latencyMsec, bool timingReports, int rate)
    : stream_(std::make_unique<Stream>(latencyMsec, timingReports, rate)) {}

SinkRecorder::~SinkRecorder() { Stop(); }

void SinkRecorder::Stop() { stream_->Stop(); }

std::size_t SinkRecorder::Frames() {
  std::lock_guard lock(stream_->mutex);
  return stream_->samples.size() / kChannels;
}

std::vector<std::int16_t> SinkRecorder::Samples() {
  std::lock_guard lock(stream_->mutex);
  return stream_->samples;
}

long SinkRecorder::Holes() {
  std::lock_guard lock(stream_->mutex);
  return stream_->holes;
}

long SinkRecorder::Overruns() {
  std::lock_guard lock(stream_->mutex);
  return stream_->overruns;
}

long SinkRecorder::Gaps() {
  std::lock_guard lock(stream_->mutex);
  return stream_->holes + TimeGaps(stream_->arrivals, stream_->rate, stream_->latencyMsec);
}

std::vector<SinkRecorder::Arrival> SinkRecorder::Arrivals() {
  std::lock_guard lock(stream_->mutex);
  return stream_->arrivals;
}

std::vector<SinkRecorder::Origin> SinkRecorder::Origins() {
  std::lock_guard lock(stream_->mutex);
  return stream_->origins;
}

bool SinkRecorder::WaitForFrames(std::size_t frames, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Frames() >= frames) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}
