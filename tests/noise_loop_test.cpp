// The noises as their loops hold them: the spectrum, the channels and the
// level at every kind of rate, the loop's length, what the frequency changes,
// and the RMS the window states.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/exact_wave.h"
#include "engine/noise_loop.h"
#include "tests/support/noise_check.h"
#include "tests/support/tone_frames.h"

namespace {

std::vector<std::int16_t> NoiseFrames(std::int32_t rate, std::int32_t hz, const ToneStyle& style) {
  static const auto image = std::make_unique<WaveRecord>();
  BuildExactWave(*image, rate, hz, hz, style);
  EXPECT_EQ(image->SampleRate.Get(), rate);
  return FramesOf(*image);
}

struct Row {
  ToneStyle style;
  std::int32_t hz;
  std::int32_t rate;
};

class NoiseImages : public testing::TestWithParam<Row> {};

TEST_P(NoiseImages, HoldTheirSpectrumOnTheChosenChannelsAtTheChosenLevel) {
  const Row& row = GetParam();
  EXPECT_EQ(NoiseFaults(NoiseFrames(row.rate, row.hz, row.style), row.rate, row.hz, row.style), "");
}

using CM = ChannelMode;
using WF = Waveform;
const Row kRows[] = {
    {{0, CM::Quadrature, WF::White}, 1000, 48000},  {{-20, CM::InPhase, WF::White}, 1000, 44100},
    {{-60, CM::LeftOnly, WF::White}, 1000, 8000},   {{0, CM::Quadrature, WF::White}, 1000, 192000},
    {{0, CM::Quadrature, WF::Pink}, 1000, 48000},   {{-6, CM::RightOnly, WF::Pink}, 1000, 96000},
    {{0, CM::InPhase, WF::Pink}, 1000, 22050},      {{0, CM::Quadrature, WF::Pink}, 1000, 176400},
    {{0, CM::Quadrature, WF::Band}, 1000, 48000},   {{-20, CM::LeftOnly, WF::Band}, 100, 44100},
    {{0, CM::Quadrature, WF::Band}, 10, 48000},     {{0, CM::InPhase, WF::Band}, 20000, 48000},
    {{-3, CM::Quadrature, WF::Band}, 32767, 96000}, {{0, CM::RightOnly, WF::Band}, 3000, 8000},
    // A band cut short by half the rate.
    {{0, CM::Quadrature, WF::Band}, 21000, 44100},
};

INSTANTIATE_TEST_SUITE_P(Rows, NoiseImages, testing::ValuesIn(kRows), [](const auto& info) {
  const Row& row = info.param;
  std::string channels(NameOf(row.style.channels));
  std::erase(channels, '-');
  return std::string(NameOf(row.style.waveform)) + std::to_string(row.hz) + "HzAt" + std::to_string(row.rate) + "_" +
         channels + "_" + std::to_string(-row.style.levelDb) + "dBDown";
});

TEST(NoiseLoopFrames, AreAtLeastFourSecondsAtEveryRateAndFitTheImage) {
  for (std::int32_t rate = kLowestFramesPerSecond; rate <= kHighestFramesPerSecond; ++rate) {
    const std::int32_t frames = NoiseLoopFrames(rate);
    ASSERT_GE(frames, 4 * rate) << rate;
    ASSERT_LE(frames, kWaveCapacityFrames) << rate;
    // Lengths FFTW transforms fast, and never much past four seconds.
    std::int32_t rest = frames;
    for (const std::int32_t prime : {2, 3, 5})
      while (rest % prime == 0) rest /= prime;
    ASSERT_EQ(rest, 1) << rate;
    ASSERT_LE(frames, 4.2 * rate) << rate;
  }
  EXPECT_EQ(NoiseLoopFrames(48000), 192000);
  EXPECT_EQ(NoiseLoopFrames(kHighestFramesPerSecond), kWaveCapacityFrames);
}

// The same settings give the same samples, whatever was built in between
// (a build right after one of the same spectrum scales its waves again, one
// after another rate transforms afresh); white and pink do not depend on the
// frequency, and the band follows it.
TEST(NoiseImages, TheSameSettingsGiveTheSameSamplesAndOnlyTheBandFollowsTheFrequency) {
  for (const Waveform noise : {WF::White, WF::Pink, WF::Band}) {
    SCOPED_TRACE(std::string(NameOf(noise)));
    const ToneStyle style{-6, CM::Quadrature, noise};
    const auto first = NoiseFrames(48000, 440, style);
    NoiseFrames(44100, 1000, {0, CM::InPhase, noise});
    EXPECT_EQ(NoiseFrames(48000, 440, style), first);
    const auto other = NoiseFrames(48000, noise == WF::Band ? 441 : 30000, style);
    if (noise == WF::Band)
      EXPECT_NE(other, first);
    else
      EXPECT_EQ(other, first) << "a frequency above half the rate changed the noise";
    const ToneStyle otherStyle{-20, CM::LeftOnly, noise};
    const auto scaledAgain = NoiseFrames(48000, 440, otherStyle);
    NoiseFrames(44100, 1000, {0, CM::InPhase, noise});
    EXPECT_EQ(NoiseFrames(48000, 440, otherStyle), scaledAgain);
  }
}

// A band with nothing from 10 Hz to below half the rate is silence: the
// header alone, as for a tone the rate cannot carry.
TEST(NoiseImages, ABandOutsideTheRangeIsSilence) {
  for (const auto& [hz, rate] : {std::pair{30000, 48000}, std::pair{8, 48000}, std::pair{4500, 8000}}) {
    EXPECT_TRUE(NoiseFrames(rate, hz, {0, CM::Quadrature, WF::Band}).empty()) << hz << " Hz at " << rate;
  }
}

// The RMS the window and the README state for each noise is the loop's at
// 48000 frames/s in quadrature, the band's around 1000 Hz; in phase it is
// within a tenth of a dB.
TEST(NoiseImages, HoldTheRmsTheWindowStates) {
  for (const Waveform noise : {WF::White, WF::Pink, WF::Band}) {
    for (const ChannelMode mode : {CM::Quadrature, CM::InPhase}) {
      const auto frames = NoiseFrames(48000, 1000, {0, mode, noise});
      for (const int channel : {0, 1})
        EXPECT_NEAR(RmsDbfs(frames, channel), NoiseRmsDbfs(noise), mode == CM::Quadrature ? 0.05 : 0.1)
            << NameOf(noise) << " " << NameOf(mode) << " channel " << channel;
    }
  }
}

}  // namespace
