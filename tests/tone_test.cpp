#include "engine/tone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/recording_sound_service.h"

namespace {

class ToneTest : public testing::Test {
 protected:
  void SetUp() override { UseSoundService(&service); }
  void TearDown() override { UseSoundService(nullptr); }
  RecordingSoundService service;
};

TEST_F(ToneTest, PlayToneLoopsA220ByteImageWithFlags13) {
  EXPECT_EQ(PlayTone(1000), 1);
  ASSERT_EQ(service.calls.size(), 1u);
  EXPECT_EQ(service.calls[0].sound, &WaveImage);
  EXPECT_EQ(service.calls[0].flags, 13u);
  EXPECT_EQ(service.calls[0].image.size(), 220u);
}

TEST_F(ToneTest, SecondFrequencyMinusOneMeansTheFirst) {
  PlayTone(1000, -1);
  PlayTone(1000);
  PlayTone(1000, 500);
  ASSERT_EQ(service.calls.size(), 3u);
  EXPECT_EQ(service.calls[0].image, service.calls[1].image);
  EXPECT_NE(service.calls[0].image, service.calls[2].image);
  EXPECT_EQ(service.calls[2].image.size(), 220u);
}

TEST_F(ToneTest, StopSoundPassesNoSoundAndAsync) {
  StopSound();
  ASSERT_EQ(service.calls.size(), 1u);
  EXPECT_EQ(service.calls[0].sound, nullptr);
  EXPECT_EQ(service.calls[0].flags, SND_ASYNC);
}

TEST_F(ToneTest, PlayWaveAddsMemoryOnce) {
  PlayWave(WaveImage, 13);
  PlayWave(WaveImage, SND_ASYNC);
  EXPECT_EQ(service.calls[0].flags, 13u);
  EXPECT_EQ(service.calls[1].flags, SND_ASYNC | SND_MEMORY);
}

TEST_F(ToneTest, ARefusalGivesZero) {
  service.answer = 0;
  EXPECT_EQ(PlayTone(1000), 0);
  EXPECT_EQ(WaveImage.DataSize.Get(), 176);  // the image keeps the new tone
}

TEST_F(ToneTest, FrequenciesWithoutAPeriodBuildAndPlayNothing) {
  PlayTone(440);
  const std::int32_t before = WaveImage.DataSize.Get();
  for (double hz : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(PlayTone(hz), 0) << hz;
  EXPECT_EQ(service.calls.size(), 1u);
  EXPECT_EQ(WaveImage.DataSize.Get(), before);
}

TEST(ToneWithoutService, PlaysNothingAndGivesZero) {
  UseSoundService(nullptr);
  StopSound();
  EXPECT_EQ(PlayTone(1000), 0);
}

}  // namespace
