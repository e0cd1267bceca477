#include "engine/exact_wave.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#include "engine/band_limited.h"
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

// A channel's wave at the phases its frequency visits.
struct ChannelWave {
  std::int32_t hz;
  std::int32_t phaseStep;  // 1/rate turns per point of the period
  std::vector<double> period;
};

ChannelWave BandLimitedChannel(Waveform waveform, std::int32_t rate, std::int32_t hz, bool quarterAhead) {
  return {hz, std::gcd(rate, hz), BandLimitedPeriod(waveform, rate, hz, quarterAhead)};
}

double Peak(const std::vector<double>& period) {
  double peak = 0;
  for (double x : period) peak = std::max(peak, std::abs(x));
  return peak;
}

void BuildBandLimited(WaveRecord& image, std::int32_t rate, std::int32_t frames, std::int32_t firstHz,
                      std::int32_t secondHz, const ToneStyle& style, double amplitude) {
  const bool left = style.channels != ChannelMode::RightOnly, right = style.channels != ChannelMode::LeftOnly;
  const ChannelWave rightWave = BandLimitedChannel(style.waveform, rate, firstHz, false);
  const bool shared = style.channels != ChannelMode::Quadrature && secondHz == firstHz;
  const ChannelWave leftWave =
      shared ? ChannelWave{} : BandLimitedChannel(style.waveform, rate, secondHz, style.channels == ChannelMode::Quadrature);
  // The whole wave is scaled, so the harmonics keep their ratios and the
  // highest sample of the sounding channels, ripple included, is the amplitude.
  const double peak = std::max(left ? Peak(shared ? rightWave.period : leftWave.period) : 0.0,
                               right ? Peak(rightWave.period) : 0.0);
  const double scale = amplitude / peak;
  const ChannelWave& leftSource = shared ? rightWave : leftWave;
  auto sample = [rate, scale](const ChannelWave& wave, std::int32_t i) {
    const auto phase = static_cast<std::int64_t>(i) * wave.hz % rate;
    return RoundToInt16(scale * wave.period[static_cast<std::size_t>(phase / wave.phaseStep)]);
  };
  for (std::int32_t i = 0; i < frames; ++i) {
    image.Frames[i].RightSample.Set(right ? sample(rightWave, i) : std::int16_t{0});
    image.Frames[i].LeftSample.Set(left ? sample(leftSource, i) : std::int16_t{0});
  }
}

}  // namespace

void BuildExactWave(WaveRecord& image, std::int32_t rate, std::int32_t firstHz, std::int32_t secondHz,
                    const ToneStyle& style) {
  if (!RateCarries(rate, firstHz, secondHz)) return WriteWaveHeader(image, 0, kChannels, rate, kBitsPerSample);
  const std::int32_t frames = ExactLoopFrames(rate, firstHz, secondHz);
  WriteWaveHeader(image, frames, kChannels, rate, kBitsPerSample);
  // The level is in the image, not the stream's volume, which a mixer shows
  // and which may raise the sound card's volume with it.
  const double amplitude = kAmplitude * LevelGain(style.levelDb);
  if (style.waveform != Waveform::Sine) return BuildBandLimited(image, rate, frames, firstHz, secondHz, style, amplitude);

  // The phase is a whole number of 1/rate turns, (i * f) mod rate, so no
  // error builds up along the loop, and frame `frames` would be frame 0 again.
  const bool left = style.channels != ChannelMode::RightOnly, right = style.channels != ChannelMode::LeftOnly;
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
