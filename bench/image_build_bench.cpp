// How long a change of frequency spends building its image on the event
// thread, for the largest images, beside the one-period image of 10 Hz (the
// largest the program built before exact loops) measured in the same run.
// The largest image of each waveform is one second at 192000 frames/s (11 Hz
// there shares no factor with the rate), its harmonics summed by FFT; and
// once, the first such build at a rate whose transform is not planned yet.
// The sound service's copy of the image into its mailbox slot, also on the
// event thread, is timed with them. The largest noise loop, four seconds at
// 192000 frames/s, is timed beside the largest sine image: its first build,
// which plans the transform for its length, and later ones; with the memory
// it takes. Medians of many runs; name=value lines.
//
//   image_build_bench [runs, default 200]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>

#include "engine/exact_wave.h"
#include "engine/noise_loop.h"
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
    if (IsNoise(waveform)) continue;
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

  // The largest noise loop: its first build plans the transform for its
  // length (one run), then medians of later ones, each over the largest sine
  // image of the same run: every one transforms afresh (the level, channels
  // and waveform change in turn), but for the rows that change only what
  // white and pink keep, which scale the kept waves again. The peak resident
  // size shows what the build takes beyond the image: its transform array.
  const double sine = MedianMs(runs, [&] { BuildExactWave(*image, 192000, 11, 11); });
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const auto first = std::chrono::steady_clock::now();
  BuildExactWave(*image, 192000, 1000, 1000, {0, ChannelMode::Quadrature, Waveform::White});
  const double firstNoise = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count();
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  std::printf("largest_sine_build_ms=%.3f\n", sine);
  std::printf("first_largest_noise_build_ms=%.3f\n", firstNoise);
  std::printf("first_largest_noise_build_over_largest_sine=%.1f\n", firstNoise / sine);
  const int noiseRuns = std::max(1, runs / 10);
  for (const Waveform noise : {Waveform::White, Waveform::Pink, Waveform::Band})
    for (const ChannelMode mode : {ChannelMode::Quadrature, ChannelMode::InPhase}) {
      // Each build between two of another spectrum: the other colour, or
      // the band an octave up.
      const Waveform other = noise == Waveform::White ? Waveform::Pink : noise == Waveform::Pink ? Waveform::White : noise;
      const double ms = MedianMs(noiseRuns, [&] {
        BuildExactWave(*image, 192000, 1000, 1000, {-20, mode, noise});
        BuildExactWave(*image, 192000, 2000, 2000, {-20, mode, other});
      }) / 2;
      std::printf("largest_%.*s_%.*s_build_ms=%.3f over_largest_sine=%.1f\n", static_cast<int>(NameOf(noise).size()),
                  NameOf(noise).data(), static_cast<int>(NameOf(mode).size()), NameOf(mode).data(), ms, ms / sine);
    }
  // A change of frequency or level that keeps white's spectrum.
  int hz = 1000;
  const double rescale = MedianMs(noiseRuns, [&] {
    ++hz;
    BuildExactWave(*image, 192000, hz, hz, {-20 - hz % 2, ChannelMode::Quadrature, Waveform::White});
  });
  std::printf("largest_white_change_keeping_spectrum_ms=%.3f over_largest_sine=%.1f\n", rescale, rescale / sine);
  const double copyNoise = MedianMs(noiseRuns, [&] { ReadLoopImage(image.get(), *slot); });
  std::printf("largest_noise_copy_ms=%.3f\n", copyNoise);
  const long frames = NoiseLoopFrames(192000);
  std::printf("largest_noise_loop_frames=%ld\n", frames);
  std::printf("largest_noise_image_bytes=%ld\n", kWaveHeaderBytes + frames * kBytesPerFrame);
  std::printf("largest_noise_transform_bytes=%ld\n", frames * 8);
  std::printf("first_largest_noise_build_peak_rss_growth_kib=%ld\n", after.ru_maxrss - before.ru_maxrss);
  return 0;
}
