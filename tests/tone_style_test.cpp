// The tone's level, channels and waveform, as the images hold them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "engine/exact_wave.h"
#include "engine/noise_loop.h"
#include "engine/sine_wave.h"
#include "engine/tone_style.h"
#include "tests/support/band_limit_check.h"
#include "tests/support/tone_frames.h"

namespace {

std::vector<std::int16_t> ExactFrames(std::int32_t rate, std::int32_t hz, const ToneStyle& style) {
  // One image is built over on each call. FramesOf copies the frames out, so an earlier result is
  // unchanged by later calls.
  static const auto image = std::make_unique<WaveRecord>();
  BuildExactWave(*image, rate, hz, hz, style);
  return FramesOf(*image);
}

// The largest magnitude, truncated toward zero to an int.
int Peak(const std::vector<double>& samples) {
  double peak = 0;
  for (double x : samples) peak = std::max(peak, std::fabs(x));
  return static_cast<int>(peak);
}

std::string Name(Waveform waveform) { return std::string(NameOf(waveform)); }

// Level and channels, on every waveform: the silent channel is silent, the
// sounding ones are the one wave, in quadrature a quarter period apart, and
// the level scales the whole wave.
struct Styled {
  Waveform waveform;
  ChannelMode channels;
  int levelDb;
};

class StyledImages : public testing::TestWithParam<Styled> {};

TEST_P(StyledImages, HoldTheWaveOnTheChosenChannelsAtTheChosenLevel) {
  const Styled& row = GetParam();
  // 1000 Hz at 48000 frames/s: 48 frames, one period, so a quarter is 12 frames.
  const auto full = ExactFrames(48000, 1000, {0, ChannelMode::InPhase, row.waveform});
  const auto styled = ExactFrames(48000, 1000, {row.levelDb, row.channels, row.waveform});
  // 48 frames times two samples each.
  ASSERT_EQ(styled.size(), 96u);
  const auto wave = ChannelOf(full, 1), left = ChannelOf(styled, 0), right = ChannelOf(styled, 1);
  EXPECT_EQ(Peak(wave), 32000);
  // For example, -6 dB gives 0.501 and -60 dB gives 0.001.
  const double gain = std::pow(10, row.levelDb / 20.0);
  for (std::size_t i = 0; i < 48; ++i) {
    // The sample a quarter period (12 frames) later, wrapping around the 48-frame loop; the
    // quadrature left channel is expected to hold it.
    const double ahead = wave[(i + 12) % 48];
    const double expectedLeft = row.channels == ChannelMode::RightOnly    ? 0
                                : row.channels == ChannelMode::Quadrature ? gain * ahead
                                                                          : gain * wave[i];
    const double expectedRight = row.channels == ChannelMode::LeftOnly ? 0 : gain * wave[i];
    // A level rounds once from the ideal wave; the 0 dB frames were rounded too.
    ASSERT_LE(std::fabs(left[i] - expectedLeft), 0.5 + 0.5 * gain + 1e-9) << i;
    ASSERT_LE(std::fabs(right[i] - expectedRight), 0.5 + 0.5 * gain + 1e-9) << i;
    if (row.channels == ChannelMode::InPhase) {
      // In phase, both channels must hold the very same integer, not just agree within the
      // tolerance.
      ASSERT_EQ(left[i], right[i]) << i;
    }
  }
}

const Styled kStyled[] = {
    {Waveform::Sine, ChannelMode::Quadrature, -6},   {Waveform::Sine, ChannelMode::InPhase, 0},
    {Waveform::Sine, ChannelMode::LeftOnly, -20},    {Waveform::Sine, ChannelMode::RightOnly, -60},
    {Waveform::Square, ChannelMode::Quadrature, 0},  {Waveform::Square, ChannelMode::LeftOnly, -1},
    {Waveform::Triangle, ChannelMode::Quadrature, -40}, {Waveform::Triangle, ChannelMode::RightOnly, 0},
    {Waveform::Sawtooth, ChannelMode::Quadrature, -3},  {Waveform::Sawtooth, ChannelMode::InPhase, -60},
};

INSTANTIATE_TEST_SUITE_P(Rows, StyledImages, testing::ValuesIn(kStyled), [](const auto& info) {
  const Styled& row = info.param;
  std::string channels(NameOf(row.channels));
  // Test names may hold only letters, digits and underscores, so hyphens are dropped and the level
  // is negated: -6 becomes 6dBDown.
  std::erase(channels, '-');
  return Name(row.waveform) + "_" + channels + "_" + std::to_string(-row.levelDb) + "dBDown";
});

// The band-limited waves: harmonics below half the rate in the ideal ratios
// and nothing else, the highest sample at the level's amplitude.
struct Spectral {
  Waveform waveform;
  std::int32_t hz;
  std::int32_t rate;
  int levelDb;
};

class BandLimitedImages : public testing::TestWithParam<Spectral> {};

TEST_P(BandLimitedImages, HoldOnlyHarmonicsBelowHalfTheRateInTheIdealRatios) {
  const Spectral& row = GetParam();
  for (const ChannelMode channels : {ChannelMode::Quadrature, ChannelMode::InPhase}) {
    const auto frames = ExactFrames(row.rate, row.hz, {row.levelDb, channels, row.waveform});
    // Whole periods in the loop, computed in 64 bits: the 441-frame loop of 1000 Hz at 44100 gives
    // 441 * 1000 / 44100 = 10.
    const auto periods = static_cast<std::int64_t>(frames.size() / 2) * row.hz / row.rate;
    const auto left = ChannelOf(frames, 0), right = ChannelOf(frames, 1);
    // SpectrumFaults gives an empty string when the spectrum has nothing wrong; otherwise its text
    // is shown.
    EXPECT_EQ(SpectrumFaults(right, periods, row.waveform), "") << "right";
    EXPECT_EQ(SpectrumFaults(left, periods, row.waveform), "") << "left";
    const int peak = std::max(Peak(left), Peak(right));
    // Peak truncates while the expected value rounds: -20 dB gives lround(3200.0), which is 3200.
    EXPECT_EQ(peak, static_cast<int>(std::lround(32000 * std::pow(10, row.levelDb / 20.0))));
  }
}

std::vector<Spectral> SpectralRows() {
  std::vector<Spectral> rows;
  // 3 waveforms × 4 frequencies × 2 levels gives 24 rows at 44100, before the 4 rows at other
  // rates.
  for (const Waveform waveform : {Waveform::Square, Waveform::Triangle, Waveform::Sawtooth})
    for (const std::int32_t hz : {100, 1000, 5000, 15000})
      for (const int levelDb : {0, -20}) rows.push_back({waveform, hz, 44100, levelDb});
  // The rates sinks run at besides 44100.
  rows.push_back({Waveform::Square, 1000, 48000, 0});
  rows.push_back({Waveform::Sawtooth, 440, 48000, -20});
  rows.push_back({Waveform::Sawtooth, 7000, 96000, 0});
  rows.push_back({Waveform::Triangle, 3000, 192000, -20});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, BandLimitedImages, testing::ValuesIn(SpectralRows()), [](const auto& info) {
  const Spectral& row = info.param;
  return Name(row.waveform) + std::to_string(row.hz) + "HzAt" + std::to_string(row.rate) + "_" +
         std::to_string(-row.levelDb) + "dBDown";
});

TEST(BandLimitedImages, TheLargestImageOfEveryWaveformIsWholeAndPeaksAtFullLevel) {
  for (const Waveform waveform : kWaveforms) {
    // 11 Hz at 192000 frames/s is the case the assertion below expects to fill the longest loop: a
    // full second for tones, the noise loop's length for noise.
    const auto frames = ExactFrames(192000, 11, {0, ChannelMode::Quadrature, waveform});
    // A tone's loop is a second at most, a noise's four seconds.
    ASSERT_EQ(frames.size(), 2u * (IsNoise(waveform) ? NoiseLoopFrames(192000) : 192000)) << Name(waveform);
    // At 0 dB, every waveform's highest sample on either channel must reach exactly 32000.
    EXPECT_EQ(std::max(Peak(ChannelOf(frames, 0)), Peak(ChannelOf(frames, 1))), 32000) << Name(waveform);
  }
}

// The style left at its default is the program's first sound: worked by hand
// for 1000 Hz at 48000 frames/s, 30 degrees a frame.
TEST(DefaultStyle, IsTheFullCosineOnTheLeftAndSineOnTheRight) {
  // The default style is 0 dB, quadrature, sine.
  EXPECT_EQ(ToneStyle{}, (ToneStyle{0, ChannelMode::Quadrature, Waveform::Sine}));
  const auto frames = ExactFrames(48000, 1000, {});
  const std::pair<std::size_t, std::pair<int, int>> kWorked[] = {
      {0, {32000, 0}}, {4, {27713, 16000}}, {12, {0, 32000}}, {24, {-32000, 0}}, {40, {16000, -27713}}};
  for (const auto& [i, pair] : kWorked) {
    EXPECT_EQ(frames[2 * i], pair.first) << i;
    EXPECT_EQ(frames[2 * i + 1], pair.second) << i;
  }
}

TEST(OnePeriodImage, TakesTheLevelAndChannelsButStaysASine) {
  static WaveRecord plain, styled;
  BuildSineWave(plain, 1000, 1000);
  // Square and LeftOnly at -20 dB: the level and channel choice are applied, while the check below
  // expects a sine.
  BuildSineWave(styled, 1000, 1000, {-20, ChannelMode::LeftOnly, Waveform::Square});
  const auto full = FramesOf(plain), quiet = FramesOf(styled);
  ASSERT_EQ(full.size(), quiet.size());
  const auto right = ChannelOf(full, 1);
  for (std::size_t i = 0; i < right.size(); ++i) {
    // -20 dB is a gain of 0.1. The 0.55 allows 0.5 for this sample's rounding plus 0.1 × 0.5 for
    // the rounded reference.
    EXPECT_LE(std::fabs(quiet[2 * i] - 0.1 * right[i]), 0.55) << i;  // the right's sine, on the left
    EXPECT_EQ(quiet[2 * i + 1], 0) << i;
  }
}

TEST(ToneStyleNames, ReadBackWhatTheyWriteAndNothingElse) {
  for (const ChannelMode mode : kChannelModes) EXPECT_EQ(ChannelModeNamed(NameOf(mode)), mode);
  for (const Waveform waveform : kWaveforms) EXPECT_EQ(WaveformNamed(NameOf(waveform)), waveform);
  // Wrong case, a trailing space, shortened and near-miss names, and noise names written
  // differently: both readers must refuse each of them.
  for (const char* bad : {"", "Sine", "sine ", "saw", "inphase", "LEFT", "both", "noise", "White", "pink noise"}) {
    EXPECT_FALSE(ChannelModeNamed(bad).has_value()) << bad;
    EXPECT_FALSE(WaveformNamed(bad).has_value()) << bad;
  }
  struct Level {
    const char* text;
    std::optional<int> level;
  };
  // Only whole numbers from 0 down to -60 are read; a sign on zero is allowed. Leading zeros,
  // inner spaces, fractions, units and positive levels are refused.
  for (const Level& row : std::initializer_list<Level>{{"0", 0},
                                                      {"-0", 0},
                                                      {"+0", 0},
                                                      {"-20", -20},
                                                      {"-60", -60},
                                                      {"-61", std::nullopt},
                                                      {"1", std::nullopt},
                                                      {"-20.5", std::nullopt},
                                                      {"-", std::nullopt},
                                                      {"- 20", std::nullopt},
                                                      {"-0020", std::nullopt},
                                                      {"20", std::nullopt},
                                                      {"", std::nullopt},
                                                      {"-20dB", std::nullopt}})
    EXPECT_EQ(LevelNamed(row.text), row.level) << row.text;
  // Stepping wraps at both ends: one past RightOnly is Quadrature, and one before Sine is Band.
  EXPECT_EQ(StepChannelMode(ChannelMode::RightOnly, 1), ChannelMode::Quadrature);
  EXPECT_EQ(StepChannelMode(ChannelMode::Quadrature, -1), ChannelMode::RightOnly);
  EXPECT_EQ(StepWaveform(Waveform::Sine, 1), Waveform::Square);
  EXPECT_EQ(StepWaveform(Waveform::Sine, -1), Waveform::Band);
  EXPECT_EQ(StepWaveform(Waveform::Sawtooth, 1), Waveform::White);
  EXPECT_EQ(StepWaveform(Waveform::Band, 1), Waveform::Sine);
  // IsNoise must hold exactly for White, Pink and Band, and for no other waveform.
  for (const Waveform waveform : kWaveforms)
    EXPECT_EQ(IsNoise(waveform), waveform == Waveform::White || waveform == Waveform::Pink || waveform == Waveform::Band);
}

}  // namespace
