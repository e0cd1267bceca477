/*
 * Renders a sweep from its closed-form phase formulas. The constructor fixes every derived value
 * once: the part's length, ln(f1 / f0), the turns of a whole part, and the runs of frames at or
 * above half the rate in a forward and a backward part. PartOf maps a frame of the whole sweep to
 * its part, its frame within the part and its direction; FrequencyAt, PhaseAt and Render all start
 * from it. Render steps the formulas on within short stretches and multiplies each sample by
 * AliasGain's fade.
 */
#include "engine/sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/number_text.h"
#include "engine/sine_wave.h"

namespace {
// Taken in long double before narrowing, so the whole turns of a long sweep do not use up a
// double's bits before the fraction is kept.
double Fraction(long double turns) { return static_cast<double>(turns - std::floor(turns)); }
}  // namespace

// partFrames_ is at least 1 (2 s at 48000 gives 96000), because PartOf divides by it. Equal
// frequencies take the linear formula, since the log one divides by ln(f1 / f0) = 0. fadeFrames_
// is 240 at 48000.
SweepWave::SweepWave(const SweepPlan& plan, std::int32_t rate, const ToneStyle& style)
    : plan_(plan),
      f0_(plan.fromHz),
      f1_(plan.toHz),
      rate_(rate),
      partFrames_(std::max<std::int64_t>(1, std::llround(plan.seconds * rate))),
      linear_(plan.scale == SweepScale::Linear || plan.fromHz == plan.toHz),
      once_(plan.repeat == SweepRepeat::Once),
      upDown_(plan.repeat == SweepRepeat::UpDown),
      fadeFrames_(std::max(1, rate / 200)),  // 5 ms, as every fade
      cosine_(style.channels == ChannelMode::Quadrature) {
  if (!linear_) logK_ = std::log(f1_ / f0_);
  partTurns_ = TurnsForward(static_cast<long double>(partFrames_));
  aboveForward_ = AboveIn(false);
  aboveBack_ = AboveIn(true);
  holdAbove_ = 2 * f1_ >= rate_;
  const double amplitude = kAmplitude * LevelGain(style.levelDb);
  leftAmplitude_ = SoundsLeft(style.channels) ? amplitude : 0;
  rightAmplitude_ = SoundsRight(style.channels) ? amplitude : 0;
}

long double SweepWave::TurnsForward(long double x) const {
  const long double n = static_cast<long double>(partFrames_), r = rate_;
  // 100 to 300 Hz with N = r = 48000 gives 100 + 100 = 200 turns at x = N, the mean 200 Hz for one
  // second.
  if (linear_) return f0_ * x / r + (f1_ - f0_) * x * x / (2 * n * r);
  return f0_ * n * std::expm1(x / n * logK_) / (r * logK_);
}

long double SweepWave::FrequencyForward(long double x) const {
  const long double n = static_cast<long double>(partFrames_);
  if (linear_) return f0_ + (f1_ - f0_) * x / n;
  return f0_ * std::exp(x / n * logK_);
}

SweepWave::Part SweepWave::PartOf(std::int64_t n) const {
  // With partFrames_ 1000, frame 2500 is part 2, frame 500. In an up-and-down sweep the odd parts
  // run back. Once, every frame from partFrames_ on is the hold, part 1.
  if (once_) return n < partFrames_ ? Part{0, n, false} : Part{1, n - partFrames_, false};
  const std::int64_t index = n / partFrames_;
  return {index, n % partFrames_, upDown_ && index % 2 == 1};
}

double SweepWave::FrequencyAt(std::int64_t n) const {
  const Part part = PartOf(n);
  if (once_ && part.index == 1) return static_cast<double>(f1_);
  const auto m = static_cast<long double>(part.frame);
  return static_cast<double>(part.back ? FrequencyForward(static_cast<long double>(partFrames_) - m) : FrequencyForward(m));
}

double SweepWave::PhaseAt(std::int64_t n) const {
  const Part part = PartOf(n);
  const bool hold = once_ && part.index == 1;
  const auto m = static_cast<long double>(part.frame);
  if (hold) return Fraction(partTurns_ + f1_ * m / rate_);
  const long double within = TurnsForward(part.back ? static_cast<long double>(partFrames_) - m : m);
  // In a back part at m = 0, within is partTurns_, so the phase is index * partTurns_, where the
  // part before ended.
  return Fraction(static_cast<long double>(part.index) * partTurns_ + (part.back ? partTurns_ - within : within));
}

SweepWave::Run SweepWave::AboveIn(bool back) const {
  const long double half = rate_ / 2.0L, n = static_cast<long double>(partFrames_);
  auto above = [&](std::int64_t m) {
    const auto x = static_cast<long double>(m);
    return (back ? FrequencyForward(n - x) : FrequencyForward(x)) >= half;
  };
  const std::int64_t last = partFrames_ - 1;
  const bool firstAbove = above(0), lastAbove = above(last);
  // Rising from 10 Hz to 30000 Hz at 48000, the first frame is below and the last above, so the
  // run is {hi, last}.
  if (firstAbove == lastAbove) return firstAbove ? Run{0, last} : Run{};
  // One edge: the first frame of the run above (rising) or the first below.
  std::int64_t lo = 0, hi = last;  // above(lo) == firstAbove, above(hi) == lastAbove
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    (above(mid) == firstAbove ? lo : hi) = mid;
  }
  return firstAbove ? Run{0, lo} : Run{hi, last};
}

double SweepWave::AliasGain(const Part& part) const {
  const bool hold = once_ && part.index == 1;
  auto runOf = [&](bool back) { return back ? aboveBack_ : aboveForward_; };
  const Run all{0, INT64_MAX}, none{};
  const Run run = hold ? (holdAbove_ ? all : none) : runOf(part.back);
  const std::int64_t m = part.frame;
  if (run.Holds(m)) return 0;
  std::int64_t distance = INT64_MAX;
  if (run.first <= run.last) distance = std::min(std::llabs(m - run.first), std::llabs(m - run.last));
  // The frames just before and after this part, in the parts beside it.
  if (part.index > 0) {
    // m + 1 frames back is the previous part's last frame, and partFrames_ - m frames on is the
    // next part's first. In an up-and-down sweep the parts beside a forward part run back, and the
    // reverse.
    const Run before = once_ ? aboveForward_ : runOf(upDown_ && !part.back);
    if (before.Holds(partFrames_ - 1)) distance = std::min(distance, m + 1);
  }
  if (!hold) {
    const bool nextAbove = once_ ? holdAbove_ : runOf(upDown_ && !part.back).Holds(0);
    if (nextAbove) distance = std::min(distance, partFrames_ - m);
  }
  if (distance >= fadeFrames_) return 1;
  // With fadeFrames_ 240, a frame 120 from the nearest silent one gets 0.5.
  return 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(distance) / fadeFrames_);
}

void SweepWave::Render(std::int64_t from, std::int16_t* out, std::int64_t frames) const {
  // Each stretch starts from the formula itself and steps on from there:
  // the turns by their differences, the log sweep's growth by its ratio per
  // frame. A stretch is short enough that the steps add no error worth a
  // thousandth of a step of the sample.
  constexpr std::int64_t kStretch = 256;
  const long double n = static_cast<long double>(partFrames_), r = rate_;
  for (std::int64_t i = 0; i < frames;) {
    Part part = PartOf(from + i);
    const bool hold = once_ && part.index == 1;
    // Ends at the part's end, so that its step constants never run into a part with another base
    // or direction.
    const std::int64_t stretch = std::min(frames - i, hold ? kStretch : std::min(kStretch, partFrames_ - part.frame));
    const long double base = hold ? partTurns_ : static_cast<long double>(part.index) * partTurns_;
    // x runs forward through the part's formula, or back through it.
    const long double step = part.back ? -1 : 1;
    long double x = part.back ? n - static_cast<long double>(part.frame) : static_cast<long double>(part.frame);
    // Linear and held: the turns over the next frame, and how that changes.
    long double turns = hold ? f1_ * x / r : TurnsForward(x);
    // perFrame is the turns between neighbouring frames and is positive either way. A back part
    // subtracts it and shrinks it by change, which keeps the quadratic.
    long double perFrame = hold ? f1_ / r : linear_ ? (TurnsForward(x + step) - turns) * step : 0;
    const long double change = hold || !linear_ ? 0 : (f1_ - f0_) / (n * r);
    // Log: the growth k^(x/N), times or over k^(1/N) each frame.
    long double growth = linear_ || hold ? 0 : std::exp(x / n * logK_);
    const long double ratio = linear_ || hold ? 1 : std::exp(step * logK_ / n);
    const long double scale = linear_ || hold ? 0 : f0_ * n / (r * logK_);
    for (std::int64_t k = 0; k < stretch; ++k, ++part.frame) {
      const long double within = !hold && !linear_ ? scale * (growth - 1) : turns;
      const long double total = base + (part.back ? partTurns_ - within : within);
      const double radians = 2 * std::numbers::pi * static_cast<double>(total - std::floor(total));
      const double gain = AliasGain(part);
      const double sine = std::sin(radians), cosine = std::cos(radians);
      // Even slots hold the left channel, odd slots the right.
      out[2 * (i + k)] = RoundToInt16(gain * leftAmplitude_ * (cosine_ ? cosine : sine));
      out[2 * (i + k) + 1] = RoundToInt16(gain * rightAmplitude_ * sine);
      turns += step * perFrame;
      perFrame += step * change;
      growth *= ratio;
    }
    i += stretch;
  }
}
