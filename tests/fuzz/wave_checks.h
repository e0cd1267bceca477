#pragma once
// What every WAV image the engine builds must hold, whatever the frequencies.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/wave_image.h"
#include "tests/fuzz/fuzz_check.h"

// Checks the header and gives the number of frames it announces.
inline int CheckedFrameCount(const WaveRecord& image) {
  FUZZ_CHECK(std::memcmp(image.RiffTag, "RIFF", 4) == 0, "RIFF tag");
  FUZZ_CHECK(std::memcmp(image.WaveTag, "WAVE", 4) == 0, "WAVE tag");
  FUZZ_CHECK(std::memcmp(image.FmtTag, "fmt ", 4) == 0, "fmt tag");
  FUZZ_CHECK(std::memcmp(image.DataTag, "data", 4) == 0, "data tag");
  // Always 16-bit PCM stereo at 44100 frames per second.
  FUZZ_CHECK(image.FmtSize.Get() == 16, "FmtSize %d", image.FmtSize.Get());
  FUZZ_CHECK(image.FormatTag.Get() == 1, "FormatTag %d", image.FormatTag.Get());
  FUZZ_CHECK(image.Channels.Get() == 2, "Channels %d", image.Channels.Get());
  FUZZ_CHECK(image.SampleRate.Get() == 44100, "SampleRate %d", image.SampleRate.Get());
  FUZZ_CHECK(image.ByteRate.Get() == 176400, "ByteRate %d", image.ByteRate.Get());
  FUZZ_CHECK(image.BlockAlign.Get() == 4, "BlockAlign %d", image.BlockAlign.Get());
  FUZZ_CHECK(image.BitsPerSample.Get() == 16, "BitsPerSample %d", image.BitsPerSample.Get());
  const std::int32_t dataSize = image.DataSize.Get();
  FUZZ_CHECK(dataSize >= 0 && dataSize % 4 == 0 && dataSize / 4 <= kWaveCapacityFrames, "DataSize %d", dataSize);
  FUZZ_CHECK(image.RiffSize.Get() == dataSize + 36, "RiffSize %d for DataSize %d", image.RiffSize.Get(), dataSize);
  return dataSize / 4;
}

// Checks an image just built for firstHz (> 0) and secondHz over what the
// image held before.
inline void CheckBuiltImage(const WaveRecord& image, const WaveRecord& before, double firstHz, double secondHz) {
  const int frames = CheckedFrameCount(image);

  // The whole number nearest to one period, capped at the capacity.
  const long double period = 44100.0L / firstHz;
  const long double wanted = std::fmin(period, static_cast<long double>(kWaveCapacityFrames));
  FUZZ_CHECK(std::fabs(frames - wanted) <= 0.5L + 1e-9L, "%d frames for %.17g Hz (period %.6Lf frames)", frames,
             firstHz, period);

  // Frames past the new count keep their old bytes.
  const std::size_t end = kWaveHeaderBytes + 4 * static_cast<std::size_t>(frames);
  FUZZ_CHECK(std::memcmp(reinterpret_cast<const unsigned char*>(&image) + end,
                         reinterpret_cast<const unsigned char*>(&before) + end, sizeof(WaveRecord) - end) == 0,
             "bytes past frame %d changed", frames);

  // A sine of firstHz on the right and a cosine of secondHz on the left, at
  // amplitude 32000. The left channel is compared only where its phase stays
  // small enough for the accumulated time to be accurate.
  constexpr double kTwoPi = 6.283185307179586;
  const bool leftComparable = std::fabs(secondHz) <= 1e6;
  for (int i = 0; i < frames; ++i) {
    const int right = image.Frames[i].RightSample.Get();
    const int left = image.Frames[i].LeftSample.Get();
    FUZZ_CHECK(std::abs(right) <= 32000 && std::abs(left) <= 32000, "frame %d: %d %d", i, left, right);
    const double t = i / 44100.0;
    const double wantRight = 32000 * std::sin(kTwoPi * firstHz * t);
    FUZZ_CHECK(std::fabs(right - wantRight) <= 0.6, "frame %d right %d, sine gives %.3f at %.17g Hz", i, right,
               wantRight, firstHz);
    if (leftComparable) {
      const double wantLeft = 32000 * std::cos(kTwoPi * secondHz * t);
      FUZZ_CHECK(std::fabs(left - wantLeft) <= 0.6, "frame %d left %d, cosine gives %.3f at %.17g Hz", i, left,
                 wantLeft, secondHz);
    }
  }
}
