#pragma once
// One looped sound as the audio thread plays it: interleaved 16-bit stereo
// frames, or silence when it has none.
#include <algorithm>
#include <cstdint>

inline constexpr int kLoopCapacityFrames = 5000;

struct LoopImage {
  std::int32_t frames = 0;  // 0 is silence
  std::int16_t samples[2 * kLoopCapacityFrames] = {};

  bool IsSilence() const { return frames == 0; }
  bool SameSoundAs(const LoopImage& other) const {
    return frames == other.frames && std::equal(samples, samples + 2 * frames, other.samples);
  }
};

// Reads a RIFF/WAVE image from memory, its length taken from its own header,
// into `out`. Accepts only what the tone engine makes: PCM, 2 channels, 16 bits,
// 44100 frames/s, 2 to kLoopCapacityFrames frames. One frame is a constant
// level, not a tone, so it is refused like an empty image.
bool ReadLoopImage(const void* wav, LoopImage& out);
