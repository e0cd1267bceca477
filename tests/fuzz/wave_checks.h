#pragma once
// What every WAV image the engine builds must hold, whatever the frequencies.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/sine_wave.h"
#include "engine/wave_image.h"
#include "tests/fuzz/fuzz_check.h"

// Checks the header and gives the number of frames it announces.
inline int CheckedFrameCount(const WaveRecord& image) {
  FUZZ_CHECK(std::memcmp(image.RiffTag, "RIFF", 4) == 0, "RIFF tag");
  FUZZ_CHECK(std::memcmp(image.WaveTag, "WAVE", 4) == 0, "WAVE tag");
  FUZZ_CHECK(std::memcmp(image.FmtTag, "fmt ", 4) == 0, "fmt tag");
  FUZZ_CHECK(std::memcmp(image.DataTag, "data", 4) == 0, "data tag");
  // Always 16-bit PCM stereo, at a rate an image may have.
  FUZZ_CHECK(image.FmtSize.Get() == 16, "FmtSize %d", image.FmtSize.Get());
  FUZZ_CHECK(image.FormatTag.Get() == 1, "FormatTag %d", image.FormatTag.Get());
  FUZZ_CHECK(image.Channels.Get() == 2, "Channels %d", image.Channels.Get());
  const std::int32_t rate = image.SampleRate.Get();
  FUZZ_CHECK(rate >= kLowestFramesPerSecond && rate <= kHighestFramesPerSecond, "SampleRate %d", rate);
  FUZZ_CHECK(image.ByteRate.Get() == 4 * rate, "ByteRate %d", image.ByteRate.Get());
  FUZZ_CHECK(image.BlockAlign.Get() == 4, "BlockAlign %d", image.BlockAlign.Get());
  FUZZ_CHECK(image.BitsPerSample.Get() == 16, "BitsPerSample %d", image.BitsPerSample.Get());
  const std::int32_t dataSize = image.DataSize.Get();
  FUZZ_CHECK(dataSize >= 0 && dataSize % 4 == 0 && dataSize / 4 <= kWaveCapacityFrames, "DataSize %d", dataSize);
  FUZZ_CHECK(image.RiffSize.Get() == dataSize + 36, "RiffSize %d for DataSize %d", image.RiffSize.Get(), dataSize);
  return dataSize / 4;
}

// Frames past the new count keep their old bytes.
inline void CheckUntouchedPast(const WaveRecord& image, const WaveRecord& before, int frames) {
  const std::size_t end = kWaveHeaderBytes + 4 * static_cast<std::size_t>(frames);
  FUZZ_CHECK(std::memcmp(reinterpret_cast<const unsigned char*>(&image) + end,
                         reinterpret_cast<const unsigned char*>(&before) + end, sizeof(WaveRecord) - end) == 0,
             "bytes past frame %d changed", frames);
}

// Checks a one-period image just built for firstHz (> 0) and secondHz over
// what the image held before.
inline void CheckBuiltImage(const WaveRecord& image, const WaveRecord& before, double firstHz, double secondHz) {
  const int frames = CheckedFrameCount(image);
  FUZZ_CHECK(image.SampleRate.Get() == 44100, "SampleRate %d", image.SampleRate.Get());

  // The whole number nearest to one period, capped at the capacity.
  const long double period = 44100.0L / firstHz;
  const long double wanted = std::fmin(period, static_cast<long double>(kOnePeriodCapacityFrames));
  FUZZ_CHECK(std::fabs(frames - wanted) <= 0.5L + 1e-9L, "%d frames for %.17g Hz (period %.6Lf frames)", frames,
             firstHz, period);
  CheckUntouchedPast(image, before, frames);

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

// Checks an exact loop just built for whole firstHz and secondHz over what the
// image held before: a rate that carries both, whole periods of both in the
// fewest frames, and the samples of the ideal waves there.
inline void CheckExactImage(const WaveRecord& image, const WaveRecord& before, std::int32_t firstHz,
                            std::int32_t secondHz) {
  const int frames = CheckedFrameCount(image);
  CheckUntouchedPast(image, before, frames);
  const std::int64_t rate = image.SampleRate.Get();
  const std::int64_t highest = firstHz > secondHz ? firstHz : secondHz;
  const std::int64_t lowest = firstHz < secondHz ? firstHz : secondHz;
  if (frames == 0) {
    FUZZ_CHECK(lowest < 1 || 2 * highest >= rate, "no frames for %d and %d Hz at %lld frames/s", firstHz, secondHz,
               static_cast<long long>(rate));
    return;
  }
  FUZZ_CHECK(lowest >= 1 && 2 * highest < rate, "%d and %d Hz at %lld frames/s", firstHz, secondHz,
             static_cast<long long>(rate));
  // Whole periods of both: the frame after the last would be the first.
  const std::int64_t loop = frames;
  FUZZ_CHECK(loop * firstHz % rate == 0 && loop * secondHz % rate == 0, "%d frames do not close %d and %d Hz", frames,
             firstHz, secondHz);
  // No shorter loop would: for each prime factor p of frames, frames / p does not.
  for (std::int64_t n = frames, p = 2; n > 1; ++p) {
    if (n % p != 0) continue;
    while (n % p == 0) n /= p;
    const std::int64_t shorter = frames / p;
    FUZZ_CHECK(shorter * firstHz % rate != 0 || shorter * secondHz % rate != 0, "%lld frames would do",
               static_cast<long long>(shorter));
  }
  constexpr long double kTwoPi = 6.283185307179586476925286766559L;
  for (int i = 0; i < frames; ++i) {
    const long double t = static_cast<long double>(i) / rate;
    const long double wantRight = 32000 * std::sin(kTwoPi * std::fmod(firstHz * t, 1.0L));
    const long double wantLeft = 32000 * std::cos(kTwoPi * std::fmod(secondHz * t, 1.0L));
    FUZZ_CHECK(std::fabs(image.Frames[i].RightSample.Get() - wantRight) <= 0.5L + 1e-6L, "frame %d right %d, want %.3Lf",
               i, image.Frames[i].RightSample.Get(), wantRight);
    FUZZ_CHECK(std::fabs(image.Frames[i].LeftSample.Get() - wantLeft) <= 0.5L + 1e-6L, "frame %d left %d, want %.3Lf", i,
               image.Frames[i].LeftSample.Get(), wantLeft);
  }
}
