#pragma once
// Noise as an exact loop: one period of noise, made by one inverse FFT over
// the whole loop, so every component completes whole cycles in it and the
// frame after the last is the first again. Each component's phase comes from
// a fixed seed, so the same settings always give the same samples.
#include <cstdint>

#include "engine/tone_style.h"
#include "engine/wave_image.h"

// Long enough that the repetition is not heard.
inline constexpr std::int32_t kNoiseLoopSeconds = 4;
// The lowest component of every noise.
inline constexpr double kNoiseLowestHz = 10;

// The loop's frames at a rate: the first length of at least kNoiseLoopSeconds
// whose only prime factors are 2, 3 and 5, so that FFTW transforms it fast
// at any rate, at most 4.17 seconds (192000 frames/s gives exactly 768000).
constexpr std::int32_t NoiseLoopFrames(std::int32_t rate) {
  for (std::int32_t frames = kNoiseLoopSeconds * rate;; ++frames) {
    std::int32_t rest = frames;
    for (const std::int32_t prime : {2, 3, 5})
      while (rest % prime == 0) rest /= prime;
    if (rest == 1) return frames;
  }
}
static_assert(NoiseLoopFrames(kHighestFramesPerSecond) <= kWaveCapacityFrames);

// The band noise's edges around its frequency: a third of an octave wide.
inline constexpr double kBandEdgeRatio = 1.1224620483093730;  // 2^(1/6)

// Each noise's RMS at 0 dB in dB below full scale (32768, where a full-scale
// sine is -3.0), to a tenth: the loop at 48000 frames/s in quadrature, the
// band's around 1000 Hz. The seed fixes them; every rate, mode and band has
// its own, within about a dB and a half of these for white and pink.
constexpr double NoiseRmsDbfs(Waveform noise) {
  switch (noise) {
    case Waveform::White: return -13.9;
    case Waveform::Pink: return -13.3;
    case Waveform::Band: return -12.2;
    default: return 0;
  }
}

// Writes the header and the noise loop of a noise waveform at `rate`
// (kLowestFramesPerSecond to kHighestFramesPerSecond): components on the
// loop's bins from kNoiseLowestHz to below half the rate, equal in power for
// white, falling as 1/f for pink, and for band the pink ones from
// hz / kBandEdgeRatio to hz * kBandEdgeRatio. Quadrature turns every
// component a quarter cycle ahead on the left; the other modes sound the same
// noise on their channels. Scaled so that the highest sample of the sounding
// channels is kAmplitude at 0 dB, and by the level. A band with no component
// in that range gives the header alone: silence. Event thread only.
void BuildNoiseLoop(WaveRecord& image, std::int32_t rate, std::int32_t hz, const ToneStyle& style);
