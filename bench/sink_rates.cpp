// Which rate a stream must play at to reach the sink unresampled, on
// PulseAudio and on PipeWire in its default configuration (a 48000 Hz graph),
// with the null sink made at 44100, 48000 and 96000 Hz and without a rate.
//
//   sink_rates
//
// For each server and sink it prints the sink's sample spec and the server's
// default one as pactl reports them, then plays with pacat, at the sink's
// reported rate and at the kit's UnresampledRate(), the exact 1000 Hz loop and
// (at 96000 only) the exact 30000 Hz one, recorded at the monitor at the same
// rate: `exact` is whether one second of the recording repeats the loop
// sample for sample, `peak` the largest sample recorded (the loops peak at
// 32767; a 30000 Hz tone that went through the 48000 Hz graph is gone).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/loop_match.h"
#include "tests/support/pulse_server.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/tone_frames.h"

namespace {

// The first sample format in pactl's text, as it prints one ("s16le 2ch
// 44100Hz"), and its rate; "?" and 0 when there is none.
struct Format {
  std::string text = "?";
  int rate = 0;
};
Format FirstFormat(const std::string& text) {
  static const std::regex format("[a-z0-9]+ [0-9]+ch ([0-9]+)Hz");
  std::smatch m;
  if (!std::regex_search(text, m, format)) return {};
  return {m[0], std::stoi(m[1])};
}

// Plays two seconds of the exact loop of `hz` at `rate` and reports what the
// monitor recorded at that rate.
void PlayAndRecord(const SoundServer& server, int hz, int rate) {
  const std::vector<std::int16_t> loop = ExactToneFrames(hz, rate);
  const std::string file = server.Folder() + "/loop.raw";
  {
    std::ofstream out(file, std::ios::binary);
    for (long frames = 0; frames < 2L * rate; frames += static_cast<long>(loop.size()) / kChannels)
      out.write(reinterpret_cast<const char*>(loop.data()), static_cast<std::streamsize>(loop.size() * sizeof loop[0]));
  }
  SinkRecorder recorder(10, false, rate);
  recorder.WaitForFrames(1, std::chrono::seconds(10));
  RunCommand({"pacat", "--rate=" + std::to_string(rate), "--channels=2", "--format=s16le", "--latency-msec=20", file});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  recorder.Stop();
  const auto samples = recorder.Samples();
  int peak = 0;
  for (const std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  const bool exact = FindRepeatedLoop(samples, loop, RepeatsSpanning(loop, rate)) >= 0;
  std::printf("  play_%d_hz_at_%d exact=%s peak=%d recorder_overruns=%ld recorder_gaps=%ld\n", hz, rate,
              exact ? "yes" : "no", peak, recorder.Overruns(), recorder.Gaps());
}

}  // namespace

int main() {
  for (const ServerKind kind : {ServerKind::PulseAudio, ServerKind::PipeWireDefault})
    for (const int made : {44100, 48000, 96000, kRateUnset}) {
      SoundServer server(kind, made);
      if (!server.Start()) {
        std::fprintf(stderr, "sink_rates: %s did not start\n", NameOf(kind));
        return 1;
      }
      const Format sink = FirstFormat(CommandOutput({"pactl", "list", "sinks"}));
      const int reported = sink.rate;
      std::printf("%s sink_made_at=%s reported_sink=\"%s\" server_default=\"%s\" unresampled_rate=%d\n", NameOf(kind),
                  made == kRateUnset ? "unset" : std::to_string(made).c_str(), sink.text.c_str(),
                  FirstFormat(CommandOutput({"pactl", "info"})).text.c_str(), server.UnresampledRate());
      std::vector<int> rates{reported};
      if (server.UnresampledRate() != reported) rates.push_back(server.UnresampledRate());
      for (const int rate : rates) {
        PlayAndRecord(server, 1000, rate);
        if (rate >= 96000) PlayAndRecord(server, 30000, rate);
      }
      std::fflush(stdout);
    }
  return 0;
}
