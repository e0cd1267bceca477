// Measures the sound service at a private PulseAudio null sink: how soon a
// retune and a stop are heard, the audio thread's CPU share while a tone
// plays, and underruns while both cores are busy; then, at a 96000 Hz sink,
// how soon a change across 22050 Hz is heard beside an ordinary step, in
// turn. Prints one name=value line per figure.
//
//   sound_service_bench [seconds of loaded playback, default 60]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/exact_wave.h"
#include "platform/sound/pulse_sound_service.h"
#include "tests/support/busy_cores.h"
#include "tests/support/loop_match.h"
#include "tests/support/own_threads.h"
#include "tests/support/pulse_server.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/statistics.h"
#include "tests/support/tone_frames.h"

using namespace std::chrono;
using Clock = steady_clock;
constexpr std::uint32_t kLoop = SND_ASYNC | SND_MEMORY | SND_LOOP;

namespace {

// The moment the sink rendered `frame`, from when the chunk holding it arrived.
Clock::time_point WhenRendered(const std::vector<SinkRecorder::Arrival>& arrivals, long frame,
                               long rate = kFramesPerSecond) {
  for (const auto& a : arrivals)
    if (static_cast<long>(a.frames) > frame)
      return a.at - microseconds((static_cast<long>(a.frames) - frame) * 1000000L / rate);
  return arrivals.back().at;
}

// The frame the recording had reached when `at` came.
long FrameAt(const std::vector<SinkRecorder::Arrival>& arrivals, Clock::time_point at) {
  long frame = 0;
  for (const auto& a : arrivals)
    if (a.at <= at) frame = static_cast<long>(a.frames);
  return frame;
}

// The first frame that leaves the loop found from a little before `from` on;
// -1 when the loop is not there or never left.
long FirstDeparture(const std::vector<std::int16_t>& rec, const std::vector<std::int16_t>& loop, long from) {
  const long start = FindRepeatedLoop(rec, loop, 3, from - 3000);
  if (start < 0) return -1;
  const long departs = LoopDepartsAfter(rec, loop, start);
  return departs < static_cast<long>(rec.size() / 2) ? departs : -1;
}

double ThreadCpuSeconds(const std::string& name) { return UseOfThreadsNamed(name).value_or(ThreadUse{}).cpuSeconds; }

// At a 96000 Hz sink one stream carries the whole range: a change from 20000
// to 30000 Hz and back, across 22050 Hz, against an ordinary step from 20000
// to 21000 Hz and back, the two in turn, each from the call to the first
// frame of the new sound at the sink.
void MeasureCrossing() {
  constexpr long kRate = 96000;
  PulseServer server(ServerKind::PulseAudio, kRate);
  if (!server.Start()) return void(std::fprintf(stderr, "pulseaudio at 96000 Hz did not start\n"));
  SinkRecorder recorder(10, false, kRate);
  recorder.WaitForFrames(1, seconds(5));
  const auto sound = std::make_unique<PulseSoundService>();  // megabytes of loop slots: not on the stack
  PulseSoundService& service = *sound;
  const auto image = [](int hz) {
    auto built = std::make_unique<WaveRecord>();
    BuildExactWave(*built, kRate, hz, hz);
    return built;
  };
  const auto base = image(20000), step = image(21000), cross = image(30000);
  service.PlaySound(base.get(), kLoop);
  std::this_thread::sleep_for(milliseconds(600));
  struct Change {
    Clock::time_point at;
    const WaveRecord* from;
    bool crossing;
  };
  std::vector<Change> changes;
  const WaveRecord* current = base.get();
  for (int i = 0; i < 32; ++i) {
    // Out and back: 20000 to the other, then the other to 20000; steps and crossings in turn.
    const bool crossing = (i / 2) % 2 == 1;
    const WaveRecord* next = i % 2 == 1 ? base.get() : crossing ? cross.get() : step.get();
    changes.push_back({Clock::now(), current, crossing});
    service.PlaySound(nullptr, SND_ASYNC);
    service.PlaySound(next, kLoop);
    current = next;
    std::this_thread::sleep_for(milliseconds(120 + 7 * (i % 5)));
  }
  service.Finish();
  const auto rec = recorder.Samples();
  const auto arrivals = recorder.Arrivals();
  std::vector<double> steps, crossings;
  for (const auto& c : changes) {
    const long f = FirstDeparture(rec, FramesOf(*c.from), FrameAt(arrivals, c.at));
    if (f < 0) continue;
    (c.crossing ? crossings : steps).push_back(duration<double, std::milli>(WhenRendered(arrivals, f, kRate) - c.at).count());
  }
  if (steps.empty() || crossings.empty()) return void(std::fprintf(stderr, "no change found at the 96000 Hz sink\n"));
  std::printf("at_96000_step_median_ms=%.1f at_96000_crossing_median_ms=%.1f crossing_minus_step_ms=%.1f changes=%zu\n",
              Median(steps), Median(crossings), Median(crossings) - Median(steps), steps.size() + crossings.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int loadedSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
  PulseServer server;
  if (!server.Start()) return std::fprintf(stderr, "pulseaudio did not start\n"), 1;
  SinkRecorder recorder;
  recorder.WaitForFrames(1, seconds(5));
  const auto sound = std::make_unique<PulseSoundService>();  // megabytes of loop slots: not on the stack
  PulseSoundService& service = *sound;

  const double tones[] = {1000, 700, 1200, 440, 900};
  // Kept off the stack, which an image of four seconds at the highest rate would crowd.
  static WaveRecord current = ToneImage(tones[0]);
  service.PlaySound(&current, kLoop);
  std::this_thread::sleep_for(milliseconds(600));

  struct Change {
    Clock::time_point at;
    std::vector<std::int16_t> oldLoop;
  };
  std::vector<Change> changes;
  double slowestCall = 0;
  for (int i = 1; i <= 20; ++i) {
    static WaveRecord next;
    next = ToneImage(tones[i % 5]);
    changes.push_back({Clock::now(), FramesOf(current)});
    const auto callStart = Clock::now();
    service.PlaySound(nullptr, SND_ASYNC);
    service.PlaySound(&next, kLoop);
    slowestCall = std::max(slowestCall, duration<double, std::micro>(Clock::now() - callStart).count() / 2);
    current = next;
    std::this_thread::sleep_for(milliseconds(150 + 7 * i));
  }
  const auto stopAt = Clock::now();
  const auto lastLoop = FramesOf(current);
  service.PlaySound(nullptr, SND_ASYNC);
  service.TakeNotices();  // the event loop's turn, which sends the stop on
  std::this_thread::sleep_for(milliseconds(300));

  const auto rec = recorder.Samples();
  const auto arrivals = recorder.Arrivals();
  std::vector<double> retune;
  for (const auto& c : changes) {
    long f = FirstDeparture(rec, c.oldLoop, FrameAt(arrivals, c.at));
    if (f >= 0) retune.push_back(duration<double, std::milli>(WhenRendered(arrivals, f) - c.at).count());
  }
  const long stopCallFrame = FrameAt(arrivals, stopAt);
  long lastSound = static_cast<long>(rec.size() / 2) - 1;
  while (lastSound > 0 && rec[2 * lastSound] == 0 && rec[2 * lastSound + 1] == 0) --lastSound;
  const long fadeStart = FirstDeparture(rec, lastLoop, stopCallFrame);
  int clicks = 0;
  for (std::size_t i = 2; i < rec.size(); ++i)
    if (std::abs(rec[i] - rec[i - 2]) > 6000) ++clicks;

  // At the sink: the retune, and the stop's fade-out and silence after the call.
  std::printf("retune_median_ms=%.1f retune_p90_ms=%.1f retune_max_ms=%.1f retunes=%zu\n", Median(retune),
              Percentile(retune, 90), Max(retune), retune.size());
  std::printf("stop_fade_begins_ms=%.1f stop_silent_ms=%.1f\n",
              duration<double, std::milli>(WhenRendered(arrivals, fadeStart) - stopAt).count(),
              duration<double, std::milli>(WhenRendered(arrivals, lastSound + 1) - stopAt).count());
  // Steps over 6000 between neighbouring samples of a channel.
  std::printf("clicks=%d\n", clicks);
  std::printf("slowest_call_us=%.0f\n", slowestCall);

  const auto offlineSound = std::make_unique<PulseSoundService>();
  PulseSoundService& offline = *offlineSound;
  setenv("PULSE_SERVER", "unix:/nonexistent/tonmesh-bench", 1);
  const auto refusedStart = Clock::now();
  const int answer = offline.PlaySound(&current, kLoop);
  std::printf("no_server_answer=%d no_server_call_us=%.0f\n", answer,
              duration<double, std::micro>(Clock::now() - refusedStart).count());
  setenv("PULSE_SERVER", ("unix:" + server.SocketPath()).c_str(), 1);

  service.PlaySound(&current, kLoop);
  std::this_thread::sleep_for(seconds(1));
  const double cpu0 = ThreadCpuSeconds("tonmesh-audio");
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(seconds(10));
  const double cpu = ThreadCpuSeconds("tonmesh-audio") - cpu0;
  // Of one core, over 10 s of steady playback.
  std::printf("audio_thread_cpu_percent=%.3f\n", 100 * cpu / duration<double>(Clock::now() - t0).count());

  const long before = service.Underruns();
  {
    BusyCores load;
    std::this_thread::sleep_for(seconds(loadedSeconds));
  }
  std::printf("busy_seconds=%d busy_underruns=%ld\n", loadedSeconds, service.Underruns() - before);
  service.Finish();
  MeasureCrossing();
  return 0;
}
