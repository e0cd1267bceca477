// How long a change of frequency spends building its image on the event
// thread, for the largest images, beside the one-period image of 10 Hz (the
// largest the program built before exact loops) measured in the same run.
// The largest image of each waveform is one second at 192000 frames/s (11 Hz
// there shares no factor with the rate), its harmonics summed by FFT; and
// once, the first such build at a rate whose transform is not planned yet.
// The sound service's copy of the image into its mailbox slot, also on the
// event thread, is timed with them. Medians of many runs; name=value lines.
//
//   image_build_bench [runs, default 200]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "engine/exact_wave.h"
#include "engine/sine_wave.h"
#include "engine/tone_style.h"
#include "platform/sound/loop_image.h"
#include "tests/support/statistics.h"

namespace {

double MedianMs(int runs, const std::function<void()>& work) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return Median(ms);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const auto image = std::make_unique<WaveRecord>();
  const auto slot = std::make_unique<LoopImage>();

  const double anchor = MedianMs(runs, [&] { BuildSineWave(*image, 10, 10); });
  const double low = MedianMs(runs, [&] { BuildExactWave(*image, 44100, 22049, 22049); });  // 44100 frames
  const double high = MedianMs(runs, [&] { BuildExactWave(*image, 96000, 32767, 32767); });  // 96000 frames
  const double copy = MedianMs(runs, [&] { ReadLoopImage(image.get(), *slot); });
  const double typical = MedianMs(runs, [&] { BuildExactWave(*image, 44100, 440, 440); });  // 2205 frames

  std::printf("one_period_10hz_build_ms=%.3f\n", anchor);
  std::printf("exact_440hz_build_ms=%.3f\n", typical);
  std::printf("exact_22049hz_build_ms=%.3f\n", low);
  std::printf("exact_32767hz_build_ms=%.3f\n", high);
  std::printf("largest_image_copy_ms=%.3f\n", copy);
  std::printf("largest_change_ms=%.3f\n", high + copy);
  std::printf("largest_change_over_one_period_10hz=%.1f\n", (high + copy) / anchor);

  double slowest = 0;
  for (const Waveform waveform : kWaveforms) {
    const double ms = MedianMs(runs, [&] { BuildExactWave(*image, 192000, 11, 11, {-20, ChannelMode::Quadrature, waveform}); });
    slowest = std::max(slowest, ms);
    std::printf("largest_%.*s_build_ms=%.3f\n", static_cast<int>(NameOf(waveform).size()), NameOf(waveform).data(), ms);
  }
  std::printf("largest_waveform_build_over_one_period_10hz=%.1f\n", slowest / anchor);
  // The transform is planned once for each sink rate; the first band-limited
  // build at a new rate pays for that once (one run, not a median).
  const auto start = std::chrono::steady_clock::now();
  BuildExactWave(*image, 176400, 11, 11, {-20, ChannelMode::Quadrature, Waveform::Square});
  std::printf("first_square_build_at_176400_ms=%.3f\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  return 0;
}
