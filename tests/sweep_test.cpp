// The continuous sweep against its formula, written here from the formula
// alone: every sample within 1 LSB, however long the sweep, its parts joined
// without a step, and silence above half the rate.
#include "engine/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr long double kTwoPi = 6.283185307179586476925286766559L;

// phi(n) of a sweep from f0 to f1 over nn frames at rate r, in radians.
long double Phase(SweepScale scale, long double f0, long double f1, long double nn, long double r, long double n) {
  if (scale == SweepScale::Linear || f0 == f1) return kTwoPi * (f0 * n / r + (f1 - f0) * n * n / (2 * nn * r));
  const long double k = f1 / f0;
  return kTwoPi * f0 * nn * (std::pow(k, n / nn) - 1) / (r * std::log(k));
}

std::vector<std::int16_t> Rendered(const SweepWave& sweep, std::int64_t from, std::int64_t frames) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(2 * frames));
  sweep.Render(from, out.data(), frames);
  return out;
}

struct Exact {
  const char* name;
  SweepPlan plan;
  std::int32_t rate;
};

// Frames taken from the start, the middle and the end of each part, far from
// any fade (every sweep here stays below half the rate).
TEST(SweepWave, EverySampleIsItsFormulaWithinOneStep) {
  using S = SweepScale;
  using R = SweepRepeat;
  const Exact cases[] = {
      {"log up, 44100", {20, 20000, 10, S::Log, R::Once, 0}, 44100},
      {"log down, 48000", {15000, 30, 2, S::Log, R::Once, 0}, 48000},
      {"linear up, 96000", {10, 32767, 5, S::Linear, R::Once, 0}, 96000},
      {"linear down, 44100", {20000, 100, 0.1, S::Linear, R::Once, 0}, 44100},
      {"ten minutes, log, 96000", {20, 32000, 600, S::Log, R::Once, 0}, 96000},
      {"ten minutes, linear, 96000", {32000, 20, 600, S::Linear, R::Once, 0}, 96000},
      {"one frequency", {440, 440, 1, S::Log, R::Once, 0}, 48000},
  };
  for (const Exact& c : cases) {
    SCOPED_TRACE(c.name);
    const SweepWave sweep(c.plan, c.rate, ToneStyle{});
    const std::int64_t nn = std::llround(c.plan.seconds * c.rate);
    ASSERT_EQ(sweep.PartFrames(), nn);
    for (const std::int64_t start : {std::int64_t{0}, nn / 3, nn / 2, nn - 1000}) {
      const std::vector<std::int16_t> out = Rendered(sweep, start, 1000);
      for (std::int64_t i = 0; i < 1000; ++i) {
        const long double phi = Phase(c.plan.scale, c.plan.fromHz, c.plan.toHz, nn, c.rate, start + i);
        ASSERT_LE(std::abs(out[2 * i] - 32000 * std::cos(phi)), 1.0L) << "left at " << start + i;
        ASSERT_LE(std::abs(out[2 * i + 1] - 32000 * std::sin(phi)), 1.0L) << "right at " << start + i;
      }
    }
  }
}

// A repeating sweep starts each part at the phase where the last ended; an
// up-and-down one runs back by the same formula from f1 to f0.
TEST(SweepWave, PartsJoinWithoutAStepInPhase) {
  using S = SweepScale;
  const std::int32_t rate = 48000;
  for (const S scale : {S::Log, S::Linear}) {
    for (const SweepRepeat repeat : {SweepRepeat::Loop, SweepRepeat::UpDown}) {
      SCOPED_TRACE(testing::Message() << (scale == S::Log ? "log " : "linear ") << (repeat == SweepRepeat::Loop ? "loop" : "updown"));
      const SweepPlan plan{100, 5000, 0.5, scale, repeat, 0};
      const SweepWave sweep(plan, rate, ToneStyle{});
      const std::int64_t nn = sweep.PartFrames();
      const long double whole = Phase(scale, 100, 5000, nn, rate, nn);
      // Over two turns: parts 1 and 2, with frames on both sides of each join.
      for (std::int64_t part = 1; part <= 2; ++part) {
        const std::int64_t start = part * nn - 500;
        const std::vector<std::int16_t> out = Rendered(sweep, start, 1000);
        for (std::int64_t i = 0; i < 1000; ++i) {
          const std::int64_t n = start + i, p = n / nn, m = n % nn;
          const bool back = repeat == SweepRepeat::UpDown && p % 2 == 1;
          const long double within = back ? Phase(scale, 5000, 100, nn, rate, m) : Phase(scale, 100, 5000, nn, rate, m);
          const long double phi = p * whole + within;
          ASSERT_LE(std::abs(out[2 * i + 1] - 32000 * std::sin(phi)), 1.0L) << "at " << n;
        }
      }
    }
  }
}

// Once through, the sweep holds at its end frequency, at the phase it reached.
TEST(SweepWave, OnceThroughItHoldsAtTheEndFrequency) {
  const SweepPlan plan{1000, 2000, 0.25, SweepScale::Log, SweepRepeat::Once, 0};
  const SweepWave sweep(plan, 44100, ToneStyle{-20, ChannelMode::InPhase, Waveform::Square});
  const std::int64_t nn = sweep.PartFrames();
  const long double end = Phase(SweepScale::Log, 1000, 2000, nn, 44100, nn);
  const std::vector<std::int16_t> out = Rendered(sweep, nn - 10, 5000);
  const long double amplitude = 3200;  // -20 dB, and always a sine
  for (std::int64_t i = 10; i < 5000; ++i) {
    const long double phi = end + kTwoPi * 2000 * (i - 10) / 44100;
    ASSERT_LE(std::abs(out[2 * i] - amplitude * std::sin(phi)), 1.0L) << "in phase: the left is the sine too";
    ASSERT_LE(std::abs(out[2 * i + 1] - amplitude * std::sin(phi)), 1.0L);
  }
  EXPECT_TRUE(sweep.Ended(nn));
  EXPECT_FALSE(sweep.Ended(nn - 1));
  EXPECT_DOUBLE_EQ(sweep.FrequencyAt(nn + 100), 2000);
  EXPECT_NEAR(sweep.FrequencyAt(nn / 2), std::sqrt(1000.0 * 2000.0), 0.1) << "halfway up a log sweep: the geometric mean";
}

// Above half the rate the sweep is silent; it fades out before and in after,
// and a repeating sweep whose end is silent fades in at its new start.
TEST(SweepWave, AboveHalfTheRateItIsSilentAndFadesOutAndIn) {
  const std::int32_t rate = 44100;
  for (const SweepRepeat repeat : {SweepRepeat::UpDown, SweepRepeat::Loop}) {
    const SweepPlan plan{15000, 30000, 1, SweepScale::Linear, repeat, 0};
    const SweepWave sweep(plan, rate, ToneStyle{});
    const std::int64_t frames = 3 * sweep.PartFrames();
    const std::vector<std::int16_t> out = Rendered(sweep, 0, frames);
    const int fade = rate / 200;
    for (std::int64_t n = 0; n < frames; ++n) {
      const double f = sweep.FrequencyAt(n);
      if (2 * f >= rate) {
        ASSERT_EQ(out[2 * n + 1], 0) << "at " << n << ", " << f << " Hz";
      }
    }
    // Just before the silence the envelope is small, not a wave cut off.
    const auto firstSilent = [&](std::int64_t from) {
      for (std::int64_t n = from; n < frames; ++n)
        if (2 * sweep.FrequencyAt(n) >= rate) return n;
      return frames;
    };
    const std::int64_t silent = firstSilent(0);
    ASSERT_LT(silent, frames);
    for (std::int64_t n = silent - 3; n < silent; ++n) EXPECT_LT(std::abs(out[2 * n + 1]), 200) << "at " << n;
    // A fade long: full level a fade before it.
    long double before = 0;
    for (std::int64_t n = silent - 3 * fade; n < silent - 2 * fade; ++n) before = std::max<long double>(before, std::abs(out[2 * n + 1]));
    EXPECT_GT(before, 31000);
    // Where the next part starts below half the rate, it fades in.
    const std::int64_t next = sweep.PartFrames();
    if (repeat == SweepRepeat::Loop) {
      for (std::int64_t n = next; n < next + 3; ++n) EXPECT_LT(std::abs(out[2 * n + 1]), 200) << "at " << n;
    }
  }
}

// The plan as the command line and the settings file write it.
TEST(SweepPlan, ReadsFromToSecondsAndRefusesAnythingElse) {
  const std::pair<const char*, std::optional<SweepPlan>> cases[] = {
      {"20:20000:10", SweepPlan{20, 20000, 10}},
      {"20000:20:0.1", SweepPlan{20000, 20, 0.1}},
      {"10:32767:600", SweepPlan{10, 32767, 600}},
      {"440:440:1.5", SweepPlan{440, 440, 1.5}},
      {"9:20000:10", std::nullopt},      // below the range
      {"20:32768:10", std::nullopt},     // above it
      {"20:20000:0.09", std::nullopt},   // too short
      {"20:20000:600.1", std::nullopt},  // too long
      {"20:20000", std::nullopt},
      {"20:20000:10:5", std::nullopt},
      {"20.5:20000:10", std::nullopt},   // whole hertz only
      {"-20:20000:10", std::nullopt},
      {"20:20000:1e1", std::nullopt},
      {"20:20000:", std::nullopt},
      {" 20:20000:10", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, plan] : cases) {
    EXPECT_EQ(SweepNamed(text), plan) << text;
    if (plan) {
      EXPECT_EQ(SweepNamed(SweepText(*plan)), plan) << "written back: " << SweepText(*plan);
    }
  }
  EXPECT_EQ(SweepScaleNamed("linear"), SweepScale::Linear);
  EXPECT_EQ(SweepScaleNamed("Log"), std::nullopt);
  EXPECT_EQ(SweepRepeatNamed("updown"), SweepRepeat::UpDown);
  EXPECT_EQ(SweepRepeatNamed("up-down"), std::nullopt);
  EXPECT_EQ(SweepStepsNamed("12"), 12);
  EXPECT_EQ(SweepStepsNamed("0"), 0);
  EXPECT_EQ(SweepStepsNamed("97"), std::nullopt);
  EXPECT_EQ(SweepStepsNamed("-3"), std::nullopt);
}

// Worked by hand: 100 * 2^(i/3) is 125.99, 158.74, then 200 is the end.
TEST(SweepPlan, StepsAreWholeTonesPerOctaveEndingAtTheEnd) {
  const std::pair<SweepPlan, std::vector<std::int32_t>> cases[] = {
      {{100, 200, 3, SweepScale::Log, SweepRepeat::Once, 3}, {100, 126, 159, 200}},
      {{1000, 700, 3, SweepScale::Log, SweepRepeat::Once, 2}, {1000, 707, 700}},
      {{10, 12, 3, SweepScale::Log, SweepRepeat::Once, 24}, {10, 11, 12}},  // 10.29 rounds to 10: left out
      {{440, 440, 3, SweepScale::Log, SweepRepeat::Once, 12}, {440}},
      {{100, 200, 3, SweepScale::Log, SweepRepeat::Once, 0}, {100}},  // continuous: no steps
  };
  for (const auto& [plan, steps] : cases) EXPECT_EQ(SweepSteps(plan), steps) << SweepText(plan);
}

}  // namespace
