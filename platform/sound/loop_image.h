#pragma once
// One looped sound as the audio thread plays it: interleaved 16-bit stereo
// frames, or silence when it has none.
#include <algorithm>
#include <cstdint>

#include "engine/wave_image.h"

struct LoopImage {
  std::int32_t frames = 0;  // 0 is silence
  std::int32_t rate = kFramesPerSecond;
  // Only the first `frames` are the sound. Left uninitialised: most loops are
  // short, and the pages past them are then never touched.
  std::int16_t samples[kChannels * kWaveCapacityFrames];

  bool IsSilence() const { return frames == 0; }
  bool SameSoundAs(const LoopImage& other) const {
    return frames == other.frames && (IsSilence() || rate == other.rate) &&
           std::equal(samples, samples + 2 * frames, other.samples);
  }
};

// Reads a RIFF/WAVE image from memory, its length taken from its own header,
// into `out`. Accepts only the engine's own format (PCM, kChannels of
// kBitsPerSample at kLowestFramesPerSecond to kHighestFramesPerSecond) with 2 to
// kWaveCapacityFrames frames. One frame is a constant
// level, not a tone, so it is refused like an empty image.
bool ReadLoopImage(const void* wav, LoopImage& out);
