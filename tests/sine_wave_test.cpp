/*
 * Checks BuildSineWave against worked sample values, exact header bytes, frame-count boundaries,
 * and what it does to storage it does not rewrite. Tests share one zeroed static WaveRecord
 * through FreshImage and read frames with the 1-based FrameAt. The cases show the first frequency
 * setting the frame count and the right channel, and the second setting the left. The data size is
 * four bytes per frame and the RIFF size is 36 more.
 */
#include "engine/sine_wave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Frame = std::pair<int, int>;  // (left, right)

// Takes a 1-based frame number, so index1 must be at least 1; returns (left, right) read through
// the sample accessors.
Frame FrameAt(const WaveRecord& image, int index1) {
  const StereoFrame& f = image.Frames[index1 - 1];
  return {f.LeftSample.Get(), f.RightSample.Get()};
}

// Zeroes and returns one function-static record, so every caller gets the same storage and each
// call wipes what an earlier test left there.
WaveRecord& FreshImage() {
  static WaveRecord image;
  std::memset(&image, 0, sizeof image);
  return image;
}

// One worked case: frequency, expected frame count, and expected frames at the start and the end;
// an empty last list skips the tail check.
struct WorkedValue {
  double hz;
  int frames;
  std::vector<Frame> first;
  std::vector<Frame> last;
};

class WorkedValues : public testing::TestWithParam<WorkedValue> {};

TEST_P(WorkedValues, FrameCountSizesAndSamplesMatch) {
  const WorkedValue& w = GetParam();
  WaveRecord& image = FreshImage();
  BuildSineWave(image, w.hz, w.hz);
  EXPECT_EQ(image.DataSize.Get(), 4 * w.frames);
  EXPECT_EQ(image.RiffSize.Get(), 4 * w.frames + 36);
  for (std::size_t i = 0; i < w.first.size(); ++i)
    EXPECT_EQ(FrameAt(image, static_cast<int>(i) + 1), w.first[i]) << "frame " << i + 1;
  for (std::size_t i = 0; i < w.last.size(); ++i) {
    // With 4410 frames and three expected tail frames, this checks frames 4408, 4409 and 4410.
    int index = w.frames - static_cast<int>(w.last.size()) + 1 + static_cast<int>(i);
    EXPECT_EQ(FrameAt(image, index), w.last[i]) << "frame " << index;
  }
}

// Every case starts at (32000, 0): right values rise like a sine and left values fall from 32000
// like a cosine, both at amplitude 32000. Test names use the integer part of hz, e.g. Hz840.
INSTANTIATE_TEST_SUITE_P(
    Engine, WorkedValues,
    testing::Values(
        WorkedValue{10, 4410, {{32000, 0}, {32000, 46}, {32000, 91}, {32000, 137}, {31999, 182}, {31999, 228}},
                    {{32000, -137}, {32000, -91}, {32000, -46}}},
        WorkedValue{840, 53, {{32000, 0}, {31771, 3821}, {31088, 7587}, {29960, 11244}}, {{31943, -1914}}},
        WorkedValue{1000, 44,
                    {{32000, 0}, {31676, 4544}, {30710, 8996}, {29121, 13265}, {26942, 17266}, {24218, 20916}},
                    {{28929, -13679}, {30578, -9432}, {31608, -4995}}},
        WorkedValue{5880, 7,
                    {{32000, 0}, {21412, 23781}, {-3345, 31825}, {-25889, 18809}, {-31301, -6653},
                     {-16000, -27713}, {9889, -30434}},
                    {}},
        WorkedValue{17640, 2, {{32000, 0}, {-25889, 18809}}, {}},
        WorkedValue{22050, 2, {{32000, 0}, {-32000, 0}}, {}},
        WorkedValue{29400, 2, {{32000, 0}, {-16000, -27713}}, {}},
        WorkedValue{32767, 1, {{32000, 0}}, {}}),
    [](const testing::TestParamInfo<WorkedValue>& info) { return "Hz" + std::to_string(static_cast<int>(info.param.hz)); });

TEST(WaveHeader, MatchesTheFormatByteForByteAt1000Hz) {
  WaveRecord& image = FreshImage();
  BuildSineWave(image, 1000, 1000);
  const unsigned char expected[44] = {0x52, 0x49, 0x46, 0x46, 0xd4, 0x00, 0x00, 0x00, 0x57, 0x41, 0x56,
                                      0x45, 0x66, 0x6d, 0x74, 0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00,
                                      0x02, 0x00, 0x44, 0xac, 0x00, 0x00, 0x10, 0xb1, 0x02, 0x00, 0x04,
                                      0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0xb0, 0x00, 0x00, 0x00};
  // The record's first 44 bytes are compared raw, so the header must occupy the start of
  // WaveRecord with no padding.
  EXPECT_EQ(std::memcmp(&image, expected, sizeof expected), 0);
}

TEST(FrameCount, FollowsTheRoundedQuotientAcrossTheRange) {
  // Boundaries of the count table at the top of the range.
  const std::vector<std::pair<double, int>> cases = {
      {29401, 1}, {32767, 1}, {17640, 2}, {29400, 2}, {12601, 3}, {17639, 3}, {9800, 4},
      {12600, 4}, {8019, 5},  {9799, 5},  {8, 5000},  {32768, 1}, {88199, 1}, {88200, 0}};
  // Each case rebuilds a fresh image and checks only DataSize; e.g. 29400 Hz still yields 2 frames
  // but 29401 yields 1, and 88200 yields none.
  for (auto [hz, frames] : cases) {
    WaveRecord& image = FreshImage();
    BuildSineWave(image, hz, hz);
    EXPECT_EQ(image.DataSize.Get(), 4 * frames) << hz << " Hz";
  }
}

TEST(BuildSineWave, WritesNoFrameWhenTheCountIsZero) {
  WaveRecord& image = FreshImage();
  // Marks frame 1 so the test can show that a zero count writes no sample while the header sizes
  // still become 0 and 36.
  image.Frames[0].LeftSample.Set(123);
  BuildSineWave(image, 88200, 88200);
  EXPECT_EQ(image.DataSize.Get(), 0);
  EXPECT_EQ(image.RiffSize.Get(), 36);
  EXPECT_EQ(image.Frames[0].LeftSample.Get(), 123);
}

TEST(BuildSineWave, LeavesFramesPastTheNewCountAsTheyWere) {
  WaveRecord& image = FreshImage();
  BuildSineWave(image, 10, 10);
  const Frame at45 = FrameAt(image, 45);
  const Frame at4410 = FrameAt(image, 4410);
  // The 1000 Hz build rewrites only frames 1 to 44, so frames 45 and 4410 must keep their 10 Hz
  // values.
  BuildSineWave(image, 1000, 1000);
  EXPECT_EQ(image.DataSize.Get(), 176);
  EXPECT_EQ(FrameAt(image, 45), at45);
  EXPECT_EQ(FrameAt(image, 4410), at4410);
  EXPECT_EQ(at4410, Frame(32000, -46));
}

TEST(BuildSineWave, CountFollowsTheFirstFrequencyAndTheLeftTheSecond) {
  WaveRecord& mixed = FreshImage();
  BuildSineWave(mixed, 1000, 500);
  // These two records are separate statics, zeroed only by static initialization, and each gets a
  // single-frequency build to compare against.
  static WaveRecord right, left;
  BuildSineWave(right, 1000, 1000);
  BuildSineWave(left, 500, 500);
  EXPECT_EQ(mixed.DataSize.Get(), 176);
  // Mixed has 44 frames, the 1000 Hz count, even though its left channel follows 500 Hz.
  for (int i = 1; i <= 44; ++i) {
    EXPECT_EQ(FrameAt(mixed, i).second, FrameAt(right, i).second) << i;
    EXPECT_EQ(FrameAt(mixed, i).first, FrameAt(left, i).first) << i;
  }
}

}  // namespace
