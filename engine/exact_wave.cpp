#include "engine/exact_wave.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "engine/number_text.h"
#include "engine/sine_wave.h"

bool RateCarries(std::int32_t rate, std::int32_t firstHz, std::int32_t secondHz) {
  const std::int32_t lowest = std::min(firstHz, secondHz), highest = std::max(firstHz, secondHz);
  return lowest >= 1 && 2 * static_cast<std::int64_t>(highest) < rate;
}

std::int32_t ExactLoopFrames(std::int32_t rate, std::int32_t firstHz, std::int32_t secondHz) {
  return rate / std::gcd(std::gcd(rate, firstHz), secondHz);
}

void BuildExactWave(WaveRecord& image, std::int32_t rate, std::int32_t firstHz, std::int32_t secondHz) {
  if (!RateCarries(rate, firstHz, secondHz)) return WriteWaveHeader(image, 0, kChannels, rate, kBitsPerSample);
  const std::int32_t frames = ExactLoopFrames(rate, firstHz, secondHz);
  WriteWaveHeader(image, frames, kChannels, rate, kBitsPerSample);

  // The phase is a whole number of 1/rate turns, (i * f) mod rate, so no
  // error builds up along the loop, and frame `frames` would be frame 0 again.
  const double radiansPerStep = 2 * std::numbers::pi / rate;
  for (std::int32_t i = 0; i < frames; ++i) {
    const auto right = static_cast<std::int64_t>(i) * firstHz % rate;
    const auto left = static_cast<std::int64_t>(i) * secondHz % rate;
    image.Frames[i].RightSample.Set(RoundToInt16(kAmplitude * std::sin(radiansPerStep * static_cast<double>(right))));
    image.Frames[i].LeftSample.Set(RoundToInt16(kAmplitude * std::cos(radiansPerStep * static_cast<double>(left))));
  }
}
