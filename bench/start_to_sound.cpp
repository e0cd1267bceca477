// Start to sound: from the launch of a program that plays at once to the first
// frame above 1000 in magnitude at the sink, for the program launched with a
// frequency on its command line, and in the same run for two anchors,
// `speaker-test -D pulse -t sine` and `paplay` of a short WAV, launched in turn,
// round after round, so that the machine's load falls on all alike.
//
//   start_to_sound PROGRAM [LAUNCHES]      (LAUNCHES of each, default 8)
//
// It runs on the kit's private desktop and PulseAudio server (a null sink at
// 44100 Hz). One recorder with timing reports records the whole run; a frame
// is placed in time as tests/support/sink_origin.h says. Each launch starts
// from silence and is stopped after 1.5 s. Prints each launch and the medians
// as name=value, and each median's ratio to speaker-test's.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bench_folder.h"
#include "tests/support/child_process.h"
#include "tests/support/desktop.h"
#include "tests/support/pulse_server.h"
#include "tests/support/sink_origin.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/statistics.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kLoud = 1000;
constexpr double kRate = kFramesPerSecond;

struct Contender {
  const char* name;
  std::vector<std::string> argv;
  std::vector<double> launches;  // wall-clock seconds
  std::vector<double> ms;        // launch to sound, one for each launch that sounded
};

// The first frame from `from` on with a sample above kLoud, or -1.
long FirstLoud(const std::vector<std::int16_t>& samples, long from) {
  for (std::size_t i = static_cast<std::size_t>(std::max(0L, from)) * kChannels; i < samples.size(); ++i)
    if (std::abs(samples[i]) > kLoud) return static_cast<long>(i / kChannels);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return std::fprintf(stderr, "usage: start_to_sound PROGRAM [LAUNCHES]\n"), 2;
  const std::string program = fs::absolute(argv[1]);
  const int launches = argc == 3 ? std::atoi(argv[2]) : 8;

  const fs::path work = BenchFolder("start");
  const std::string wave = (work / "tone.wav").string();
  if (RunCommand({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth", "0.5", "sine", "1000"}) != 0)
    return std::fprintf(stderr, "start_to_sound: sox made no WAV\n"), 1;

  SoundServer sound(ServerKind::PulseAudio);
  if (!sound.Start()) return std::fprintf(stderr, "start_to_sound: PulseAudio did not start\n"), 1;
  Desktop desktop;
  if (!desktop.Problem().empty()) return std::fprintf(stderr, "start_to_sound: %s\n", desktop.Problem().c_str()), 1;
  SinkRecorder recorder(10, true);
  if (!recorder.WaitForFrames(1, 10s)) return std::fprintf(stderr, "start_to_sound: cannot record tone.monitor\n"), 1;

  std::vector<Contender> contenders{
      {"tonmesh", {program, "1000"}, {}, {}},
      {"speaker_test", {"speaker-test", "-D", "pulse", "-t", "sine", "-f", "1000", "-r", "44100", "-c", "2", "-F", "S16_LE"}, {}, {}},
      {"paplay", {"paplay", wave}, {}, {}},
  };
  std::this_thread::sleep_for(1s);  // the timing reports settle
  for (int round = 0; round < launches; ++round)
    for (std::size_t k = 0; k < contenders.size(); ++k) {  // each round starts with the next one
      Contender& c = contenders[(k + static_cast<std::size_t>(round)) % contenders.size()];
      c.launches.push_back(WallSeconds());
      ChildProcess p(c.argv);
      std::this_thread::sleep_for(1500ms);
      p.Stop();
      std::this_thread::sleep_for(800ms);  // its fade-out and the server's queue are done
    }
  std::this_thread::sleep_for(500ms);
  recorder.Stop();
  if (recorder.Gaps() != 0 || recorder.Overruns() != 0)
    std::fprintf(stderr, "start_to_sound: the recorder lost frames (%ld gaps, %ld overruns)\n", recorder.Gaps(),
                 recorder.Overruns());

  const auto samples = recorder.Samples();
  const auto origins = recorder.Origins();
  for (Contender& c : contenders) {
    for (const double launched : c.launches) {
      const double t0 = OriginNear(origins, launched);
      if (std::isnan(t0)) continue;
      const long from = static_cast<long>(std::floor((launched - t0) * kRate));
      // Silence before the launch, or the last one's sound would be taken for this one's.
      const long before = FirstLoud(samples, from - static_cast<long>(kRate / 20));
      if (before >= 0 && before < from) continue;
      const long loud = FirstLoud(samples, from);
      if (loud < 0 || loud - from > static_cast<long>(1.5 * kRate)) continue;
      c.ms.push_back((t0 + static_cast<double>(loud) / kRate - launched) * 1000);
    }
    std::printf("%s_launch_to_sound_ms=", c.name);
    for (std::size_t i = 0; i < c.ms.size(); ++i) std::printf("%s%.1f", i == 0 ? "" : ",", c.ms[i]);
    std::printf("\n%s_median_ms=%.1f %s_sounded=%zu %s_launched=%zu\n", c.name, Median(c.ms), c.name, c.ms.size(),
                c.name, c.launches.size());
  }
  const double anchor = Median(contenders[1].ms);
  for (const Contender& c : contenders) std::printf("%s_vs_speaker_test=%.2f\n", c.name, Median(c.ms) / anchor);
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return 0;
}
