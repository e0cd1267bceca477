#include "engine/exact_wave.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#include "engine/band_limited.h"
#include "engine/noise_loop.h"
#include "engine/number_text.h"
#include "engine/sine_wave.h"

bool RateCarries(std::int32_t rate, std::int32_t firstHz, std::int32_t secondHz) {
  const std::int32_t lowest = std::min(firstHz, secondHz), highest = std::max(firstHz, secondHz);
  return lowest >= 1 && 2 * static_cast<std::int64_t>(highest) < rate;
}

std::int32_t ExactLoopFrames(std::int32_t rate, std::int32_t firstHz, std::int32_t secondHz) {
  return rate / std::gcd(std::gcd(rate, firstHz), secondHz);
}

namespace {

// The highest |value| at the phases a loop of hz visits: every gcd(rate, hz)-th.
double Peak(const std::vector<double>& period, std::int32_t rate, std::int32_t hz) {
  const auto step = static_cast<std::size_t>(std::gcd(rate, hz));
  double peak = 0;
  for (std::size_t q = 0; q < period.size(); q += step) peak = std::max(peak, std::abs(period[q]));
  return peak;
}

void BuildBandLimited(WaveRecord& image, std::int32_t rate, std::int32_t frames, std::int32_t firstHz,
                      std::int32_t secondHz, const ToneStyle& style, double amplitude) {
  const bool left = SoundsLeft(style.channels), right = SoundsRight(style.channels);
  // Kept between builds: a period at 192000 frames/s is 1.5 MB.
  static std::vector<double> rightWave, leftWave;
  BandLimitedPeriod(style.waveform, rate, firstHz, false, rightWave);
  const bool shared = style.channels != ChannelMode::Quadrature && secondHz == firstHz;
  if (!shared) BandLimitedPeriod(style.waveform, rate, secondHz, style.channels == ChannelMode::Quadrature, leftWave);
  const std::vector<double>& leftSource = shared ? rightWave : leftWave;
  // The whole wave is scaled, so the harmonics keep their ratios and the
  // highest sample of the sounding channels, ripple included, is the amplitude.
  const double peak = std::max(left ? Peak(leftSource, rate, secondHz) : 0.0, right ? Peak(rightWave, rate, firstHz) : 0.0);
  const double scale = amplitude / peak;
  for (std::int32_t i = 0; i < frames; ++i) {
    const auto rightPhase = static_cast<std::size_t>(static_cast<std::int64_t>(i) * firstHz % rate);
    const auto leftPhase = static_cast<std::size_t>(static_cast<std::int64_t>(i) * secondHz % rate);
    image.Frames[i].RightSample.Set(right ? RoundToInt16(scale * rightWave[rightPhase]) : std::int16_t{0});
    image.Frames[i].LeftSample.Set(left ? RoundToInt16(scale * leftSource[leftPhase]) : std::int16_t{0});
  }
}

}  // namespace

void BuildExactWave(WaveRecord& image, std::int32_t rate, std::int32_t firstHz, std::int32_t secondHz,
                    const ToneStyle& style) {
  // A noise has no period to close; white and pink play whatever the frequency.
  if (IsNoise(style.waveform)) return BuildNoiseLoop(image, rate, firstHz, style);
  if (!RateCarries(rate, firstHz, secondHz)) return WriteWaveHeader(image, 0, kChannels, rate, kBitsPerSample);
  const std::int32_t frames = ExactLoopFrames(rate, firstHz, secondHz);
  WriteWaveHeader(image, frames, kChannels, rate, kBitsPerSample);
  // The level is in the image, not the stream's volume, which a mixer shows
  // and which may raise the sound card's volume with it.
  const double amplitude = kAmplitude * LevelGain(style.levelDb);
  if (style.waveform != Waveform::Sine) return BuildBandLimited(image, rate, frames, firstHz, secondHz, style, amplitude);

  // The phase is a whole number of 1/rate turns, (i * f) mod rate, so no
  // error builds up along the loop, and frame `frames` would be frame 0 again.
  const bool left = SoundsLeft(style.channels), right = SoundsRight(style.channels);
  const bool cosine = style.channels == ChannelMode::Quadrature;
  const double radiansPerStep = 2 * std::numbers::pi / rate;
  for (std::int32_t i = 0; i < frames; ++i) {
    const auto rightPhase = radiansPerStep * static_cast<double>(static_cast<std::int64_t>(i) * firstHz % rate);
    const auto leftPhase = radiansPerStep * static_cast<double>(static_cast<std::int64_t>(i) * secondHz % rate);
    image.Frames[i].RightSample.Set(right ? RoundToInt16(amplitude * std::sin(rightPhase)) : std::int16_t{0});
    image.Frames[i].LeftSample.Set(
        left ? RoundToInt16(amplitude * (cosine ? std::cos(leftPhase) : std::sin(leftPhase))) : std::int16_t{0});
  }
}
