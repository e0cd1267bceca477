#include "engine/tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/exact_wave.h"
#include "tests/support/recording_sound_service.h"

namespace {

class ToneTest : public testing::Test {
 protected:
  void SetUp() override {
    service.sinkRate = 44100;  // as most of these cases assume
    UseSoundService(&service);
  }
  void TearDown() override {
    UseSoundService(nullptr);
    UseLoopShape(LoopShape::Exact);
    UseToneStyle({});
  }
  RecordingSoundService service;
};

TEST_F(ToneTest, PlayToneHandsTheServiceTheEnginesImageOfTheChosenLoopWithFlags13) {
  struct Row {
    LoopShape shape;
    std::int32_t sinkRate;  // 0: not known yet
    double hz;
    std::size_t bytes;
    std::int32_t rate;
  };
  const Row rows[] = {
      {LoopShape::Exact, 44100, 1000, 44 + 4 * 441, 44100},     // 10 periods
      {LoopShape::Exact, 44100, 440.4, 44 + 4 * 2205, 44100},   // 440 Hz, 22 periods
      {LoopShape::Exact, 48000, 440, 44 + 4 * 1200, 48000},     // 11 periods
      {LoopShape::Exact, 0, 1000, 44 + 4 * 48, 48000},          // the usual rate until the sink's is known
      {LoopShape::Exact, 96000, 30000, 44 + 4 * 16, 96000},     // 5 periods
      {LoopShape::Exact, 48000, 30000, 44, 48000},              // silence, not an alias
      {LoopShape::Exact, 384000, 1000, 44 + 4 * 192, 192000},   // the highest rate an image has
      {LoopShape::OnePeriod, 48000, 1000, 44 + 4 * 44, 44100},  // 44 frames, as 1002.27 Hz
      {LoopShape::OnePeriod, 96000, 30000, 44 + 4 * 1, 44100},
  };
  for (const Row& row : rows) {
    service.calls.clear();
    service.sinkRate = row.sinkRate;
    UseLoopShape(row.shape);
    EXPECT_EQ(PlayTone(row.hz), 1);
    ASSERT_EQ(service.calls.size(), 1u);
    EXPECT_EQ(service.calls[0].sound, &WaveImage);
    EXPECT_EQ(service.calls[0].flags, 13u);
    EXPECT_EQ(service.calls[0].image.size(), row.bytes) << row.hz;
    EXPECT_EQ(WaveImage.SampleRate.Get(), row.rate) << row.hz;
  }
}

// The exact loop follows the sink: built at a guess while its rate is not
// known, and again, stopped and played, when the service tells of a new rate.
// The one-period image keeps its rate, and a stopped tone stays stopped.
TEST_F(ToneTest, TheExactLoopIsBuiltAgainWhenTheSinksRateChanges) {
  service.sinkRate = 0;
  PlayTone(1000);
  EXPECT_EQ(service.learnRequests, 1);
  EXPECT_EQ(WaveImage.SampleRate.Get(), kUsualSinkRate);
  ASSERT_NE(service.replay, nullptr);

  service.sinkRate = 44100;
  service.calls.clear();
  service.replay();
  ASSERT_EQ(service.calls.size(), 2u);
  EXPECT_EQ(service.calls[0].sound, nullptr);
  EXPECT_EQ(service.calls[1].image.size(), 44u + 4 * 441);
  EXPECT_EQ(WaveImage.SampleRate.Get(), 44100);

  service.calls.clear();
  service.replay();  // the same rate again: nothing to build
  EXPECT_TRUE(service.calls.empty());

  StopSound();
  service.sinkRate = 96000;
  service.calls.clear();
  service.replay();
  EXPECT_TRUE(service.calls.empty());

  UseLoopShape(LoopShape::OnePeriod);
  EXPECT_EQ(service.replay, nullptr);
}

// A sweep follows the sink too: at a new rate it starts again from its
// beginning, built at that rate in the same level and channels.
TEST_F(ToneTest, ASweepStartsAgainAtTheSinksNewRate) {
  UseToneStyle({-6, ChannelMode::LeftOnly, Waveform::Sine});
  const SweepPlan plan{100, 1000, 2, SweepScale::Linear, SweepRepeat::Loop, 0};
  StopSound();
  PlaySweep(plan);
  ASSERT_EQ(service.sweeps.size(), 1u);
  EXPECT_EQ(service.sweeps[0].Rate(), 44100);
  ASSERT_NE(service.replay, nullptr);

  service.calls.clear();
  service.replay();  // the same rate: nothing to build
  EXPECT_EQ(service.sweeps.size(), 1u);
  EXPECT_TRUE(service.calls.empty());

  service.sinkRate = 96000;
  service.replay();
  ASSERT_EQ(service.sweeps.size(), 2u);
  ASSERT_EQ(service.calls.size(), 1u);
  EXPECT_EQ(service.calls[0].sound, nullptr);  // stopped, then started afresh
  const SweepWave& again = service.sweeps[1];
  EXPECT_EQ(again.Rate(), 96000);
  EXPECT_EQ(again.PartFrames(), 2 * 96000);
  std::int16_t first[2 * 100];
  again.Render(0, first, 100);
  const SweepWave expected(plan, 96000, {-6, ChannelMode::LeftOnly, Waveform::Sine});
  std::int16_t wanted[2 * 100];
  expected.Render(0, wanted, 100);
  EXPECT_TRUE(std::equal(first, first + 200, wanted));

  StopSound();  // a stopped sweep stays stopped
  service.sinkRate = 48000;
  service.replay();
  EXPECT_EQ(service.sweeps.size(), 2u);
}

// The style chosen is in every image from then on, the one built again at
// a new sink rate too: nothing the program does by itself restores the full
// level.
TEST_F(ToneTest, TheChosenStyleIsBuiltIntoEveryToneAndIntoItsRebuildAtANewRate) {
  const ToneStyle quiet{-30, ChannelMode::LeftOnly, Waveform::Triangle};
  static WaveRecord expected;
  const auto bytes = [](const WaveRecord& image) {
    const auto* begin = reinterpret_cast<const unsigned char*>(&image);
    return std::vector<unsigned char>(begin, begin + kWaveHeaderBytes + image.DataSize.Get());
  };
  UseToneStyle(quiet);
  EXPECT_EQ(CurrentToneStyle(), quiet);
  service.sinkRate = 48000;
  PlayTone(1000);
  BuildExactWave(expected, 48000, 1000, 1000, quiet);
  ASSERT_EQ(service.calls.size(), 1u);
  EXPECT_EQ(service.calls[0].image, bytes(expected));

  service.sinkRate = 44100;
  service.calls.clear();
  ASSERT_NE(service.replay, nullptr);
  service.replay();
  BuildExactWave(expected, 44100, 1000, 1000, quiet);
  ASSERT_EQ(service.calls.size(), 2u);
  EXPECT_EQ(service.calls[1].image, bytes(expected));
}

TEST_F(ToneTest, AFrequencyNoRateCarriesHandsOverAnImageWithoutFrames) {
  EXPECT_EQ(PlayTone(99999), 1);  // the recording service takes anything
  ASSERT_EQ(service.calls.size(), 1u);
  EXPECT_EQ(service.calls[0].image.size(), 44u);
}

TEST_F(ToneTest, SecondFrequencyMinusOneMeansTheFirst) {
  PlayTone(1000, -1);
  PlayTone(1000);
  PlayTone(1000, 500);
  ASSERT_EQ(service.calls.size(), 3u);
  EXPECT_EQ(service.calls[0].image, service.calls[1].image);
  EXPECT_NE(service.calls[0].image, service.calls[2].image);
  EXPECT_EQ(service.calls[2].image.size(), 44u + 4 * 441);  // whole periods of both
}

TEST_F(ToneTest, StopSoundCallsTheServiceWithNoSoundAndAsync) {
  StopSound();
  ASSERT_EQ(service.calls.size(), 1u);
  EXPECT_EQ(service.calls[0].sound, nullptr);
  EXPECT_EQ(service.calls[0].flags, SND_ASYNC);
}

TEST_F(ToneTest, PlayWaveCallsTheServiceWithMemoryAddedToTheFlags) {
  PlayWave(WaveImage, 13);
  PlayWave(WaveImage, SND_ASYNC);
  EXPECT_EQ(service.calls[0].flags, 13u);
  EXPECT_EQ(service.calls[1].flags, SND_ASYNC | SND_MEMORY);
}

TEST_F(ToneTest, ARefusalGivesZero) {
  service.answer = 0;
  EXPECT_EQ(PlayTone(1000), 0);
  EXPECT_EQ(WaveImage.DataSize.Get(), 4 * 441);  // the image keeps the new tone
}

TEST_F(ToneTest, FrequenciesWithoutAPeriodBuildAndPlayNothing) {
  PlayTone(440);
  const std::int32_t before = WaveImage.DataSize.Get();
  struct NoPeriod {
    const char* name;
    double hz;
  };
  const NoPeriod rows[] = {{"zero", 0.0},
                           {"negative", -5.0},
                           {"not a number", std::numeric_limits<double>::quiet_NaN()},
                           {"infinite", std::numeric_limits<double>::infinity()}};
  for (const NoPeriod& row : rows) EXPECT_EQ(PlayTone(row.hz), 0) << row.name;
  EXPECT_EQ(service.calls.size(), 1u);
  EXPECT_EQ(WaveImage.DataSize.Get(), before);
}

TEST(ToneWithoutService, PlaysNothingAndGivesZero) {
  UseSoundService(nullptr);
  StopSound();
  EXPECT_EQ(PlayTone(1000), 0);
}

}  // namespace
