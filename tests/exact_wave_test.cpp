// The exact loop: whole periods in whole frames, so that looped end to end it
// sounds at exactly the frequency asked.
#include "engine/exact_wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr long double kTwoPi = 6.283185307179586476925286766559L;

// The ideal samples at frame i, from the time i / rate, not from the
// builder's phase arithmetic.
long double IdealRight(std::int64_t hz, std::int64_t rate, std::int64_t i) {
  return 32000 * std::sin(kTwoPi * std::fmod(static_cast<long double>(hz) * i / rate, 1.0L));
}
long double IdealLeft(std::int64_t hz, std::int64_t rate, std::int64_t i) {
  return 32000 * std::cos(kTwoPi * std::fmod(static_cast<long double>(hz) * i / rate, 1.0L));
}

WaveRecord& FreshImage() {
  static WaveRecord image;
  std::memset(&image, 0x5a, sizeof image);
  return image;
}

struct Loop {
  std::int32_t hz;
  std::int32_t rate;
  std::int32_t frames;  // 0: the rate does not carry it
  std::int32_t periods;
};

// Worked by hand: frames = rate / gcd(rate, hz), periods = hz / gcd(rate, hz).
const Loop kLoops[] = {
    {10, 44100, 4410, 1},         {440, 44100, 2205, 22},       {1000, 44100, 441, 10},
    {8000, 44100, 441, 80},       {12345, 44100, 2940, 823},    {19999, 44100, 6300, 2857},
    {22049, 44100, 44100, 22049}, {22050, 44100, 0, 0},         {440, 48000, 1200, 11},
    {15000, 48000, 16, 5},        {23999, 48000, 48000, 23999}, {24000, 48000, 0, 0},
    {22050, 96000, 640, 147},     {30000, 96000, 16, 5},        {32767, 96000, 96000, 32767},
    {47999, 96000, 96000, 47999}, {48000, 96000, 0, 0},         {32767, 192000, 192000, 32767},
    {0, 44100, 0, 0},
};

class ExactLoops : public testing::TestWithParam<Loop> {};

TEST_P(ExactLoops, HoldWholePeriodsOfTheIdealWavesAndCloseWithoutASeam) {
  const Loop& loop = GetParam();
  WaveRecord& image = FreshImage();
  BuildExactWave(image, loop.rate, loop.hz, loop.hz);
  EXPECT_EQ(image.DataSize.Get(), 4 * loop.frames);
  EXPECT_EQ(image.RiffSize.Get(), 4 * loop.frames + 36);
  EXPECT_EQ(image.Channels.Get(), 2);
  EXPECT_EQ(image.BitsPerSample.Get(), 16);
  EXPECT_EQ(image.SampleRate.Get(), loop.rate);
  if (loop.frames == 0) return;  // the header alone, which no sound service plays
  EXPECT_EQ(image.ByteRate.Get(), 4 * loop.rate);
  EXPECT_EQ(static_cast<std::int64_t>(loop.frames) * loop.hz, static_cast<std::int64_t>(loop.periods) * loop.rate);

  for (std::int32_t i = 0; i < loop.frames; ++i) {
    ASSERT_LE(std::fabs(image.Frames[i].RightSample.Get() - IdealRight(loop.hz, loop.rate, i)), 0.5L + 1e-9L) << i;
    ASSERT_LE(std::fabs(image.Frames[i].LeftSample.Get() - IdealLeft(loop.hz, loop.rate, i)), 0.5L + 1e-9L) << i;
  }
  // The frame after the last is the first: the ideal waves go on into it.
  EXPECT_LE(std::fabs(image.Frames[0].RightSample.Get() - IdealRight(loop.hz, loop.rate, loop.frames)), 0.5L + 1e-9L);
  EXPECT_LE(std::fabs(image.Frames[0].LeftSample.Get() - IdealLeft(loop.hz, loop.rate, loop.frames)), 0.5L + 1e-9L);
  // Frames past the loop keep what was there.
  if (loop.frames < kWaveCapacityFrames) {
    EXPECT_EQ(image.Frames[loop.frames].RightSample.Get(), 0x5a5a);
  }
}

INSTANTIATE_TEST_SUITE_P(Frequencies, ExactLoops, testing::ValuesIn(kLoops),
                         [](const testing::TestParamInfo<Loop>& info) {
                           return std::to_string(info.param.hz) + "HzAt" + std::to_string(info.param.rate);
                         });

// Building all 32767 images would take minutes; the loop's length is what
// decides its pitch, so its arithmetic is checked for every frequency at the
// rates sinks run at.
TEST(ExactLoopFrames, EveryWholeFrequencyOfTheRangeClosesOnTheShortestRunOfWholePeriods) {
  for (const std::int64_t rate : {44100, 48000, 96000}) {
    for (std::int64_t hz = 1; 2 * hz < rate && hz <= 32767; ++hz) {
      const std::int64_t frames =
          ExactLoopFrames(static_cast<std::int32_t>(rate), static_cast<std::int32_t>(hz), static_cast<std::int32_t>(hz));
      ASSERT_GE(frames, 2) << hz;
      ASSERT_LE(frames, kWaveCapacityFrames) << hz;
      ASSERT_EQ(frames * hz % rate, 0) << hz << " Hz: " << frames << " frames are no whole number of periods";
      // No shorter run would do: dividing by any prime factor breaks it.
      for (std::int64_t n = frames, p = 2; n > 1; ++p) {
        if (n % p != 0) continue;
        while (n % p == 0) n /= p;
        ASSERT_NE(frames / p * hz % rate, 0) << hz << " Hz: " << frames / p << " frames would do";
      }
    }
  }
}

TEST(ExactLoopFrames, TwoFrequenciesShareOneLoopOfWholePeriodsOfBoth) {
  WaveRecord& image = FreshImage();
  BuildExactWave(image, 44100, 1000, 500);  // 1000 Hz sine on the right, 500 Hz cosine on the left
  ASSERT_EQ(image.DataSize.Get(), 4 * 441);
  for (std::int32_t i = 0; i < 441; ++i) {
    ASSERT_LE(std::fabs(image.Frames[i].RightSample.Get() - IdealRight(1000, 44100, i)), 0.5L + 1e-9L) << i;
    ASSERT_LE(std::fabs(image.Frames[i].LeftSample.Get() - IdealLeft(500, 44100, i)), 0.5L + 1e-9L) << i;
  }
  EXPECT_EQ(ExactLoopFrames(44100, 440, 441), 44100);
  EXPECT_FALSE(RateCarries(48000, 1000, 30000));  // the higher one decides
  EXPECT_FALSE(RateCarries(48000, -5, 1000));
}

}  // namespace
