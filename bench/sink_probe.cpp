// Clicks a running window and finds, in a recording of the null sink's
// monitor, the frame where each click's sound change begins.
//
//   sink_probe step   UPX UPY DNX DNY LOWHZ HIGHHZ LATENCY_MS EVENTS
//       clicks UP and DN in turn (root coordinates); each click turns the tone
//       from LOWHZ to HIGHHZ or back
//   sink_probe toggle X Y HZ LATENCY_MS EVENTS
//       clicks the output toggle: off, on, off, ... while HZ sounds
//   sink_probe steady HZ SECONDS LATENCY_MS BUSY_THREADS
//       records SECONDS of the tone with BUSY_THREADS busy loops running and
//       counts the places where the recording leaves the exact loop
//   SINK_PROBE_TRACE=1 prints each click's frames and the timing reports.
//
// Placing a frame in time: the null sink plays at a steady clock, so frame i
// of the recording plays at T0 + i / 44100. T0 comes from the record stream's
// timing reports, taken every 50 ms: the server's time of the report less the
// stream time playing at the sink then (the monitor's queue position, less
// what the sink has rendered ahead). PulseAudio's reports agree to a fraction
// of a millisecond. PipeWire's position moves a whole graph cycle at a time,
// so its estimates form a sawtooth one cycle wide whose upper edge is the true
// origin; the 90th percentile reads that edge on both servers. The spread
// between the 50th and 90th percentiles is printed.
//
// The change a click makes: the old loop repeats exactly up to a frame D, and
// from D on the new sound fades in (5 ms) and then repeats its loop exactly
// from frame E. D, the first frame that departs from the old loop's exact
// continuation, is the first frame of the new sound at the sink; E - D is
// checked to be no longer than the fade, so a departure is the click's change
// and not a glitch. For a stop, S is the first frame of the silence that lasts
// to the next click.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <pulse/pulseaudio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/sine_wave.h"

namespace {

constexpr double kRate = 44100;
constexpr long kFade = 220;  // 5 ms

double Now() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);  // the clock of the server's timing reports
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

using Loop = std::vector<std::int16_t>;

Loop LoopOf(double hz) {
  static WaveRecord image;
  BuildSineWave(image, hz, hz);
  Loop out;
  for (int i = 0; i < image.DataSize.Get() / 4; ++i) {
    out.push_back(image.Frames[i].LeftSample.Get());
    out.push_back(image.Frames[i].RightSample.Get());
  }
  return out;
}

const Loop kSilence = {0, 0};

class Recorder {
 public:
  bool Start(int latencyMs) {
    loop_ = pa_threaded_mainloop_new();
    api_ = pa_threaded_mainloop_get_api(loop_);
    context_ = pa_context_new(api_, "sink_probe");
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) return false;
    pa_threaded_mainloop_start(loop_);
    pa_threaded_mainloop_lock(loop_);
    for (int i = 0; i < 500 && pa_context_get_state(context_) != PA_CONTEXT_READY; ++i) {
      pa_threaded_mainloop_unlock(loop_);
      usleep(10000);
      pa_threaded_mainloop_lock(loop_);
    }
    bool ok = pa_context_get_state(context_) == PA_CONTEXT_READY;
    if (ok) {
      const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 2};
      stream_ = pa_stream_new(context_, "probe", &spec, nullptr);
      pa_stream_set_read_callback(stream_, OnRead, this);
      pa_buffer_attr attr{};
      attr.maxlength = static_cast<std::uint32_t>(-1);
      attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(latencyMs) * 1000, &spec));
      ok = pa_stream_connect_record(stream_, "tone.monitor", &attr, PA_STREAM_ADJUST_LATENCY) == 0;
      timer_ = api_->time_new(api_, nullptr, OnTimer, this);
      RestartTimer();
    }
    pa_threaded_mainloop_unlock(loop_);
    for (int i = 0; ok && i < 500 && Frames() == 0; ++i) usleep(10000);
    return ok && Frames() > 0;
  }

  void Stop() {
    pa_threaded_mainloop_lock(loop_);
    api_->time_free(timer_);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }

  long Frames() {
    std::lock_guard lock(mutex_);
    return static_cast<long>(samples_.size() / 2);
  }
  std::vector<std::int16_t> Samples() {
    std::lock_guard lock(mutex_);
    return samples_;
  }
  long Holes() {
    std::lock_guard lock(mutex_);
    return holes_;
  }
  double EarliestArrival() {
    std::lock_guard lock(mutex_);
    return arrivals_.empty() ? NAN : *std::min_element(arrivals_.begin(), arrivals_.end());
  }
  std::vector<std::pair<double, double>> Origins() {
    std::lock_guard lock(mutex_);
    return origins_;
  }

 private:
  void RestartTimer() {
    timeval at{};
    pa_timeval_add(pa_gettimeofday(&at), 20000);
    api_->time_restart(timer_, &at);
  }

  static void OnRead(pa_stream* s, std::size_t, void* self) {
    auto* r = static_cast<Recorder*>(self);
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &bytes) == 0 && bytes > 0) {
      std::lock_guard lock(r->mutex_);
      if (data == nullptr) {
        ++r->holes_;
        r->samples_.insert(r->samples_.end(), bytes / 2, 0);
      } else {
        const auto* p = static_cast<const std::int16_t*>(data);
        r->samples_.insert(r->samples_.end(), p, p + bytes / 2);
      }
      r->arrivals_.push_back(Now() - static_cast<double>(r->samples_.size() / 2) / kRate);
      pa_stream_drop(s);
    }
  }

  static void OnTimer(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
    auto* r = static_cast<Recorder*>(self);
    if (pa_stream_get_state(r->stream_) == PA_STREAM_READY) {
      pa_operation* op = pa_stream_update_timing_info(r->stream_, OnTiming, r);
      if (op != nullptr) pa_operation_unref(op);
    }
    r->RestartTimer();
  }

  static void OnTiming(pa_stream* s, int success, void* self) {
    auto* r = static_cast<Recorder*>(self);
    const pa_timing_info* t = pa_stream_get_timing_info(s);
    if (!success || t == nullptr || t->write_index_corrupt) return;
    // The stream time playing at the sink when the server wrote the report.
    const double playing = static_cast<double>(t->write_index) / 4 / kRate +
                           (static_cast<double>(t->source_usec) - static_cast<double>(t->sink_usec)) / 1e6;
    const double at = static_cast<double>(t->timestamp.tv_sec) + static_cast<double>(t->timestamp.tv_usec) / 1e6;
    std::lock_guard lock(r->mutex_);
    r->origins_.emplace_back(at, at - playing);
    if (std::getenv("SINK_PROBE_TRACE") != nullptr && r->origins_.size() % 100 == 1)
      std::fprintf(stderr, "timing: write %.1f ms source %.1f ms sink %.1f ms transport %.1f ms\n",
                   static_cast<double>(t->write_index) / 4 / kRate * 1000, static_cast<double>(t->source_usec) / 1000,
                   static_cast<double>(t->sink_usec) / 1000, static_cast<double>(t->transport_usec) / 1000);
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_mainloop_api* api_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_time_event* timer_ = nullptr;
  std::mutex mutex_;
  std::vector<std::int16_t> samples_;
  std::vector<std::pair<double, double>> origins_;  // (time of the report, origin it gives)
  std::vector<double> arrivals_;  // arrival time less the stream time of the chunk's end
  long holes_ = 0;
};

bool Same(const std::vector<std::int16_t>& rec, long f, const Loop& loop, long k) {
  return rec[2 * f] == loop[2 * k] && rec[2 * f + 1] == loop[2 * k + 1];
}

// Where a loop sits in the recording: from frame `at` on, frame f is the
// loop's frame (f - at + phase) % n.
struct Placed {
  long at = -1;
  long phase = 0;
};

// The first frame from `from` on where `loop`, in any phase, then repeats `periods` times.
Placed FindLoop(const std::vector<std::int16_t>& rec, const Loop& loop, long from, long periods) {
  const long n = static_cast<long>(loop.size() / 2), total = static_cast<long>(rec.size() / 2);
  for (long f = std::max(0L, from); f + n * periods <= total; ++f)
    for (long phase = 0; phase < n; ++phase) {
      long k = 0;
      while (k < n * periods && Same(rec, f + k, loop, (k + phase) % n)) ++k;
      if (k == n * periods) return {f, phase};
    }
  return {};
}

// The first frame from p.at on that does not continue the loop placed there.
long Departure(const std::vector<std::int16_t>& rec, const Loop& loop, Placed p) {
  const long n = static_cast<long>(loop.size() / 2), total = static_cast<long>(rec.size() / 2);
  long f = p.at;
  while (f < total && Same(rec, f, loop, (f - p.at + p.phase) % n)) ++f;
  return f;
}

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double Max(const std::vector<double>& v) { return v.empty() ? NAN : *std::max_element(v.begin(), v.end()); }

void Print(const char* label, const std::vector<double>& ms, int expected) {
  std::printf("%s median_ms %.2f max_ms %.2f found %zu of %d\n", label, Median(ms), Max(ms), ms.size(), expected);
}

struct Event {
  double at;
  Loop before, after;
};

struct Clicker {
  Display* d = XOpenDisplay(nullptr);
  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSync(d, False);
  }
  // The time the button went up: a button acts on its release.
  double Click() {
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    usleep(30000);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    const double at = Now();
    XSync(d, False);
    return at;
  }
};

int Analyse(Recorder& rec, const std::vector<Event>& events, bool toggle) {
  usleep(1500000);  // the last change reaches even a recorder with a long latency
  const auto samples = rec.Samples();
  const auto origins = rec.Origins();
  const double earliest = rec.EarliestArrival();
  rec.Stop();
  if (origins.empty()) return std::fprintf(stderr, "sink_probe: no timing reports\n"), 1;
  const bool trace = std::getenv("SINK_PROBE_TRACE") != nullptr;
  // The origin around one moment, from the reports of the 0.6 s around it:
  // PipeWire's can move when the graph's cycle changes.
  std::vector<double> spreads, used;
  auto originNear = [&](double t) -> double {
    std::vector<double> near;
    for (const auto& [at, origin] : origins)
      if (std::fabs(at - t) <= 0.3) near.push_back(origin);
    if (near.size() < 5) return NAN;
    std::sort(near.begin(), near.end());
    const double chosen = near[near.size() * 9 / 10];
    spreads.push_back((chosen - near[near.size() / 2]) * 1000);
    used.push_back(chosen);
    if (trace) {
      std::fprintf(stderr, "origins near %.3f less the chosen, ms, at percentiles 0 10 50 90 100:", t);
      for (double q : {0.0, 0.1, 0.5, 0.9, 1.0})
        std::fprintf(stderr, " %.2f", (near[static_cast<std::size_t>(q * static_cast<double>(near.size() - 1))] - chosen) * 1000);
      std::fprintf(stderr, "\n");
    }
    return chosen;
  };
  if (trace)
    std::fprintf(stderr, "a chunk's end arrived at least %.2f ms after it played\n",
                 (earliest - originNear(events.front().at)) * 1000);
  std::vector<double> change, settled, stopBegin, silence, start;
  int strays = 0, anchored = 0, cut = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    const double t0 = originNear(e.at);
    if (std::isnan(t0)) {
      ++strays;
      continue;
    }
    auto frameAt = [&](double t) { return static_cast<long>(std::floor((t - t0) * kRate)); };
    auto msAfter = [&](long frame, double t) { return (t0 + static_cast<double>(frame) / kRate - t) * 1000; };
    const long click = frameAt(e.at);
    const long next = i + 1 < events.size() ? frameAt(events[i + 1].at) : static_cast<long>(samples.size() / 2);
    const Placed old = FindLoop(samples, e.before, click - 2000, 10);
    const long d = old.at < 0 ? -1 : Departure(samples, e.before, old);
    const Placed fresh = d < 0 ? Placed{} : FindLoop(samples, e.after, d, e.after.size() == 2 ? 441 : 20);
    // Whether the new loop's first frame sits at d, give or take the first
    // frames of the fade, which may round to the old sound's values.
    const long n = static_cast<long>(e.after.size() / 2);
    if (fresh.at >= 0 && n > 1 && ((d - fresh.at + fresh.phase) % n + n) % n <= 3) ++anchored;
    if (std::getenv("SINK_PROBE_TRACE") != nullptr)
      std::fprintf(stderr, "event %zu click %ld old %ld departs %ld new %ld phase %ld next %ld\n", i, click, old.at, d,
                   fresh.at, fresh.phase, next);
    if (old.at < 0 || old.at > click || fresh.at < 0 || fresh.at > next || fresh.at - d > kFade + 3) {
      ++strays;
      continue;
    }
    // A fade shorter than it was written: the server had passed the start of
    // our write, and the sound jumped into the middle of the fade.
    if (fresh.at - d < kFade - 10) ++cut;
    if (!toggle) {
      change.push_back(msAfter(d, e.at));
      settled.push_back(msAfter(fresh.at, e.at));
    } else if (e.after.size() == 2) {
      stopBegin.push_back(msAfter(d, e.at));
      silence.push_back(msAfter(fresh.at, e.at));
    } else {
      start.push_back(msAfter(d, e.at));
    }
  }
  if (!toggle) {
    Print("change_begins", change, static_cast<int>(events.size()));
    Print("new_loop_exact", settled, static_cast<int>(events.size()));
  } else {
    Print("stop_fade_begins", stopBegin, static_cast<int>((events.size() + 1) / 2));
    Print("stop_silent", silence, static_cast<int>((events.size() + 1) / 2));
    Print("start_begins", start, static_cast<int>(events.size() / 2));
  }
  std::sort(used.begin(), used.end());
  std::printf(
      "alignment_spread_ms %.2f max %.2f origin_moved_ms %.2f reports %zu holes %ld unexplained %d "
      "new_loop_starts_at_departure %d fades_cut_short %d\n",
      Median(spreads), Max(spreads), used.empty() ? NAN : (used.back() - used.front()) * 1000, origins.size(),
      rec.Holes(), strays, anchored, cut);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  auto arg = [&](int i) { return i < argc ? std::atoi(argv[i]) : 0; };
  std::mt19937 jitter(12345);
  Recorder rec;

  if (mode == "step" && argc == 10) {
    const Loop low = LoopOf(arg(6)), high = LoopOf(arg(7));
    if (!rec.Start(arg(8))) return std::fprintf(stderr, "sink_probe: cannot record tone.monitor\n"), 1;
    Clicker x;
    if (x.d == nullptr) return std::fprintf(stderr, "sink_probe: no display\n"), 1;
    usleep(1500000);
    std::vector<Event> events;
    for (int i = 0; i < arg(9); ++i) {
      const bool up = i % 2 == 0;
      x.MoveTo(up ? arg(2) : arg(4), up ? arg(3) : arg(5));
      usleep(200000 + jitter() % 150000);
      events.push_back({x.Click(), up ? low : high, up ? high : low});
    }
    return Analyse(rec, events, false);
  }
  if (mode == "toggle" && argc == 7) {
    const Loop tone = LoopOf(arg(4));
    if (!rec.Start(arg(5))) return std::fprintf(stderr, "sink_probe: cannot record tone.monitor\n"), 1;
    Clicker x;
    if (x.d == nullptr) return std::fprintf(stderr, "sink_probe: no display\n"), 1;
    x.MoveTo(arg(2), arg(3));
    usleep(1500000);
    std::vector<Event> events;
    for (int i = 0; i < arg(6); ++i) {
      const bool off = i % 2 == 0;
      usleep(250000 + jitter() % 150000);
      events.push_back({x.Click(), off ? tone : kSilence, off ? kSilence : tone});
    }
    return Analyse(rec, events, true);
  }
  if (mode == "steady" && argc == 6) {
    const Loop tone = LoopOf(arg(2));
    if (!rec.Start(arg(4))) return std::fprintf(stderr, "sink_probe: cannot record tone.monitor\n"), 1;
    usleep(1500000);
    const long from = rec.Frames();
    std::atomic<bool> busy{true};
    std::vector<std::thread> burners;
    for (int i = 0; i < arg(5); ++i)
      burners.emplace_back([&busy] {
        volatile unsigned long n = 0;
        while (busy.load(std::memory_order_relaxed)) n = n + 1;
      });
    usleep(static_cast<useconds_t>(arg(3)) * 1000000);
    busy = false;
    for (auto& t : burners) t.join();
    const long to = rec.Frames();
    usleep(1500000);
    const auto samples = rec.Samples();
    const long holes = rec.Holes();
    rec.Stop();
    // Each place the exact loop breaks, until it is found again.
    int breaks = 0;
    Placed p = FindLoop(samples, tone, from, 10);
    if (p.at < 0) return std::printf("glitches unknown (no tone recorded)\n"), 0;
    while (p.at < to) {
      const long d = Departure(samples, tone, p);
      if (d >= to) break;
      ++breaks;
      p = FindLoop(samples, tone, d, 10);
      if (p.at < 0) break;
    }
    std::printf("glitches %d seconds %.1f holes %ld\n", breaks, static_cast<double>(to - from) / kRate, holes);
    return 0;
  }
  std::fprintf(stderr, "usage: see the top of bench/sink_probe.cpp\n");
  return 2;
}
