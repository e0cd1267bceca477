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
//   SINK_PROBE_TRACE=1 prints each click's frames and the origins the timing
//   reports give.
//   SINK_PROBE_LOOPS=one-period looks for the loops of a program run with
//   --one-period, or of a version from before exact loops; by default the
//   exact loops the program plays.
// Each figure is printed as name=value.
//
// Frames are placed in time as tests/support/sink_origin.h says; the spread
// between the 50th and 90th percentiles of the origins is printed.
//
// The change a click makes: the old loop repeats exactly up to a frame D, and
// from D on the new sound fades in (5 ms) and then repeats its loop exactly
// from frame E. D, the first frame that departs from the old loop's exact
// continuation, is the first frame of the new sound at the sink; E - D is
// checked to be no longer than the fade, so a departure is the click's change
// and not a glitch. For a stop, S is the first frame of the silence that lasts
// to the next click.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/sound/loop_renderer.h"
#include "tests/support/busy_cores.h"
#include "tests/support/loop_match.h"
#include "tests/support/screen_user.h"
#include "tests/support/sink_origin.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/statistics.h"
#include "tests/support/tone_frames.h"

namespace {

constexpr double kRate = kFramesPerSecond;
constexpr long kFade = LoopRenderer::kFadeFrames;

using Loop = std::vector<std::int16_t>;
const Loop kSilence = {0, 0};

// The loop the program under test plays for `hz`.
Loop ProgramLoop(int hz) {
  const char* loops = std::getenv("SINK_PROBE_LOOPS");
  return loops != nullptr && std::string(loops) == "one-period" ? ToneFrames(hz) : ExactToneFrames(hz);
}

// A loop found in the recording from `from` on, holding for `periods` whole
// periods in whatever phase: the earliest frame of that stretch, and a frame
// at which one of its periods starts.
struct Placed {
  long at = -1;
  long start = -1;
};

Placed FindLoop(const std::vector<std::int16_t>& rec, const Loop& loop, long from, long periods) {
  const long start = FindRepeatedLoop(rec, loop, periods, from);
  if (start < 0) return {};
  return {LoopHoldsFrom(rec, loop, start, from), start};
}

void Print(const char* name, const std::vector<double>& ms, int expected) {
  std::printf("%s_median_ms=%.2f %s_p90_ms=%.2f %s_max_ms=%.2f %s_found=%zu %s_expected=%d\n", name, Median(ms), name,
              Percentile(ms, 90), name, Max(ms), name, ms.size(), name, expected);
}

bool StartRecording(SinkRecorder& rec) {
  if (rec.WaitForFrames(1, std::chrono::seconds(10))) return true;
  std::fprintf(stderr, "sink_probe: cannot record tone.monitor\n");
  return false;
}

struct Event {
  double at;
  Loop before, after;
};

int Analyse(SinkRecorder& rec, const std::vector<Event>& events, bool toggle) {
  usleep(1500000);  // the last change reaches even a recorder with a long latency
  rec.Stop();
  const auto samples = rec.Samples();
  const auto origins = rec.Origins();
  if (origins.empty()) return std::fprintf(stderr, "sink_probe: no timing reports\n"), 1;
  const bool trace = std::getenv("SINK_PROBE_TRACE") != nullptr;
  std::vector<double> spreads, used;
  auto originNear = [&](double t) -> double {
    const std::vector<double> near = OriginsAround(origins, t);
    if (near.empty()) return NAN;
    const double chosen = Percentile(near, kOriginPercentile);
    spreads.push_back((chosen - Median(near)) * 1000);
    used.push_back(chosen);
    if (trace) {
      std::fprintf(stderr, "origins near %.3f less the chosen, ms, at percentiles 0 10 50 90 100:", t);
      for (int p : {0, 10, 50, 90, 100}) std::fprintf(stderr, " %.2f", (Percentile(near, p) - chosen) * 1000);
      std::fprintf(stderr, "\n");
    }
    return chosen;
  };
  if (trace) {
    double earliest = NAN;
    for (const auto& a : rec.Arrivals())
      earliest = std::fmin(earliest, a.wallSeconds - static_cast<double>(a.frames) / kRate);
    std::fprintf(stderr, "a chunk's end arrived at least %.2f ms after it played\n",
                 (earliest - originNear(events.front().at)) * 1000);
  }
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
    const Placed old = FindLoop(samples, e.before, click - 2000, RepeatsSpanning(e.before, 440));
    const long d = old.at < 0 ? -1 : LoopDepartsAfter(samples, e.before, old.start);
    const Placed fresh = d < 0 ? Placed{} : FindLoop(samples, e.after, d, RepeatsSpanning(e.after, e.after.size() == 2 ? 441 : 880));
    // Whether the new loop's first frame sits at d, give or take the first
    // frames of the fade, which may round to the old sound's values.
    const long n = static_cast<long>(e.after.size() / 2);
    if (fresh.at >= 0 && n > 1 && ((d - fresh.start) % n + n) % n <= 3) ++anchored;
    if (trace)
      std::fprintf(stderr, "event %zu click %ld old %ld departs %ld new %ld (a period from %ld) next %ld\n", i, click,
                   old.at, d, fresh.at, fresh.start, next);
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
      "alignment_spread_ms=%.2f alignment_spread_max_ms=%.2f origin_moved_ms=%.2f reports=%zu holes=%ld "
      "unexplained=%d new_loop_starts_at_departure=%d fades_cut_short=%d\n",
      Median(spreads), Max(spreads), used.empty() ? NAN : (used.back() - used.front()) * 1000, origins.size(),
      rec.Holes(), strays, anchored, cut);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  auto arg = [&](int i) { return i < argc ? std::atoi(argv[i]) : 0; };
  std::mt19937 jitter(12345);

  if (mode == "step" && argc == 10) {
    const Loop low = ProgramLoop(arg(6)), high = ProgramLoop(arg(7));
    SinkRecorder rec(arg(8), true);
    if (!StartRecording(rec)) return 1;
    ScreenUser x;
    if (!x.Open()) return std::fprintf(stderr, "sink_probe: no display\n"), 1;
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
    const Loop tone = ProgramLoop(arg(4));
    SinkRecorder rec(arg(5), true);
    if (!StartRecording(rec)) return 1;
    ScreenUser x;
    if (!x.Open()) return std::fprintf(stderr, "sink_probe: no display\n"), 1;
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
    const Loop tone = ProgramLoop(arg(2));
    SinkRecorder rec(arg(4));
    if (!StartRecording(rec)) return 1;
    usleep(1500000);
    const long from = static_cast<long>(rec.Frames());
    {
      BusyCores load(arg(5));
      usleep(static_cast<useconds_t>(arg(3)) * 1000000);
    }
    const long to = static_cast<long>(rec.Frames());
    usleep(1500000);
    rec.Stop();
    const auto samples = rec.Samples();
    // Each place the exact loop breaks, until it is found again.
    int breaks = 0;
    Placed p = FindLoop(samples, tone, from, RepeatsSpanning(tone, 440));
    if (p.at < 0) return std::printf("glitches=unknown (no tone recorded)\n"), 0;
    while (p.at < to) {
      const long d = LoopDepartsAfter(samples, tone, p.start);
      if (d >= to) break;
      ++breaks;
      p = FindLoop(samples, tone, d, RepeatsSpanning(tone, 440));
      if (p.at < 0) break;
    }
    std::printf("glitches=%d seconds=%.1f holes=%ld\n", breaks, static_cast<double>(to - from) / kRate, rec.Holes());
    return 0;
  }
  std::fprintf(stderr, "usage: see the top of bench/sink_probe.cpp\n");
  return 2;
}
