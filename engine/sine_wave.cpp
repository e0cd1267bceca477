#include "engine/sine_wave.h"

#include <cmath>
#include <cstring>

#include "engine/number_text.h"

void WriteWaveHeader(WaveRecord& image, std::int32_t frames, std::int32_t channels, std::int32_t rate,
                     int bits) {
  // frames x channels is a 32-bit product; it wraps rather than overflowing.
  auto samples = static_cast<std::int32_t>(static_cast<std::uint32_t>(frames) * static_cast<std::uint32_t>(channels));
  std::int32_t dataSize = RoundToInt32(static_cast<double>(samples) * bits / 8);
  std::memcpy(image.RiffTag, "RIFF", 4);
  image.RiffSize.Set(static_cast<std::int32_t>(static_cast<std::uint32_t>(dataSize) + 36u));
  std::memcpy(image.WaveTag, "WAVE", 4);
  std::memcpy(image.FmtTag, "fmt ", 4);
  image.FmtSize.Set(16);
  image.FormatTag.Set(1);
  image.Channels.Set(static_cast<std::int16_t>(channels));
  image.SampleRate.Set(rate);
  image.BlockAlign.Set(RoundToInt16(static_cast<double>(channels) * bits / 8));
  image.ByteRate.Set(static_cast<std::int32_t>(static_cast<std::int64_t>(image.SampleRate.Get()) *
                                               image.BlockAlign.Get()));
  image.BitsPerSample.Set(static_cast<std::int16_t>(bits));
  std::memcpy(image.DataTag, "data", 4);
  image.DataSize.Set(dataSize);
}

void BuildSineWave(WaveRecord& image, double firstHz, double secondHz, const ToneStyle& style) {
  // The order of these steps decides the frame count at 840 and 5880 Hz:
  // the quotient of the two rounded reciprocals is rounded, not 44100 / f.
  const double dt = 1.0 / kFramesPerSecond;
  const double period = 1.0 / firstHz;
  std::int32_t frames = RoundToInt32(period / dt);
  const double w1 = (2 * kPi) * firstHz;
  const double w2 = (2 * kPi) * secondHz;
  if (frames > kOnePeriodCapacityFrames) frames = kOnePeriodCapacityFrames;

  WriteWaveHeader(image, frames, kChannels, kFramesPerSecond, kBitsPerSample);

  // Time advances by adding one frame's duration, each sum rounded to double:
  // the samples' last bits follow from that order, and t = i * dt would give
  // others.
  const double amplitude = kAmplitude * LevelGain(style.levelDb);
  const bool left = SoundsLeft(style.channels), right = SoundsRight(style.channels);
  const bool cosine = style.channels == ChannelMode::Quadrature;
  double t = 0;
  for (std::int32_t i = 0; i < frames; ++i) {
    image.Frames[i].RightSample.Set(right ? RoundToInt16(amplitude * std::sin(w1 * t)) : std::int16_t{0});
    image.Frames[i].LeftSample.Set(
        left ? RoundToInt16(amplitude * (cosine ? std::cos(w2 * t) : std::sin(w2 * t))) : std::int16_t{0});
    t = t + dt;
  }
}
