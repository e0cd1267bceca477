// What a continuous sweep costs the audio thread: one second of sound at
// 96000 frames/s rendered in the blocks a refill asks for, log and linear,
// beside one second of the steady tone's loop rendered by the loop renderer
// in the same run; the log sweep also as the audio thread plays it, through
// the loop renderer, and the steady tone beside a plain copy of its frames,
// the least a refill can cost. The share of a core is the time per second of sound.
// Medians of many runs of the thread's own CPU time, which other load on the
// machine disturbs far less than the clock on the wall; name=value lines.
//
//   sweep_bench [runs, default 50]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "engine/exact_wave.h"
#include "engine/sweep.h"
#include "platform/sound/loop_image.h"
#include "platform/sound/loop_renderer.h"
#include "tests/support/statistics.h"

namespace {

double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

constexpr std::int32_t kRate = 96000;
constexpr std::int64_t kBlock = 1024;

// Milliseconds to render one second at kRate through `render`, from frame `from`.
double MedianMs(int runs, std::int64_t from, const std::function<void(std::int64_t, std::int16_t*, std::int64_t)>& render) {
  std::vector<std::int16_t> out(2 * kBlock);
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const double start = ThreadMs();
    for (std::int64_t n = from; n < from + kRate; n += kBlock) render(n, out.data(), kBlock);
    ms.push_back(ThreadMs() - start);
  }
  return Median(ms);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;

  const auto image = std::make_unique<WaveRecord>();
  BuildExactWave(*image, kRate, 997, 997);
  const auto loop = std::make_unique<LoopImage>();
  ReadLoopImage(image.get(), *loop);
  LoopRenderer steady;
  steady.Restart(loop.get(), 0, kRate);
  const double anchor = MedianMs(runs, kRate, [&](std::int64_t n, std::int16_t* out, std::int64_t frames) { steady.Render(n, out, frames); });

  const SweepWave log({20, 20000, 10, SweepScale::Log, SweepRepeat::UpDown, 0}, kRate, {});
  const SweepWave linear({20, 20000, 10, SweepScale::Linear, SweepRepeat::UpDown, 0}, kRate, {});
  // A second from the middle of the third part: past a turn, so the phase
  // carries two whole parts.
  const std::int64_t from = 2 * log.PartFrames() + log.PartFrames() / 2;
  const double logMs = MedianMs(runs, from, [&](std::int64_t n, std::int16_t* out, std::int64_t f) { log.Render(n, out, f); });
  const double linearMs = MedianMs(runs, from, [&](std::int64_t n, std::int16_t* out, std::int64_t f) { linear.Render(n, out, f); });
  const auto sweepImage = std::make_unique<LoopImage>();
  sweepImage->MakeSweep(log);
  LoopRenderer sweeping;
  sweeping.Restart(sweepImage.get(), 0, kRate);
  const double rendererMs =
      MedianMs(runs, from, [&](std::int64_t n, std::int16_t* out, std::int64_t f) { sweeping.Render(n, out, f); });
  const double copyMs = MedianMs(runs, kRate, [&](std::int64_t n, std::int16_t* out, std::int64_t f) {
    const std::int64_t k = n % loop->frames, run = std::min(f, loop->frames - k);
    std::memcpy(out, loop->samples + 2 * k, static_cast<std::size_t>(run) * 4);
    std::memcpy(out + 2 * run, loop->samples, static_cast<std::size_t>(f - run) * 4);
  });

  std::printf("steady_tone_second_ms=%.3f\n", anchor);
  std::printf("log_sweep_second_ms=%.3f\n", logMs);
  std::printf("linear_sweep_second_ms=%.3f\n", linearMs);
  std::printf("log_sweep_core_percent_at_96000=%.3f\n", logMs / 10);
  std::printf("linear_sweep_core_percent_at_96000=%.3f\n", linearMs / 10);
  std::printf("log_sweep_over_steady_tone=%.1f\n", logMs / anchor);
  std::printf("log_sweep_through_renderer_core_percent_at_96000=%.3f\n", rendererMs / 10);
  std::printf("plain_copy_second_ms=%.3f\n", copyMs);
  std::printf("steady_tone_over_plain_copy=%.2f\n", anchor / copyMs);
  return 0;
}
