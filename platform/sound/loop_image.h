#pragma once
// One looped sound as the audio thread plays it: interleaved 16-bit stereo
// frames, or silence when it has none.
#include <algorithm>
#include <cstdint>

#include "engine/wave_image.h"

struct LoopImage {
  std::int32_t frames = 0;  // 0 is silence
  std::int32_t rate = kFramesPerSecond;
  // The whole periods of the tone the loop holds (its frame i sits at i *
  // periods / frames of a cycle), so that a change can keep the tone's phase;
  // 0 when the loop shows none (a silent channel pair, say).
  std::int32_t periods = 0;
  // Only the first `frames` are the sound. Left uninitialised: most loops are
  // short, and the pages past them are then never touched.
  std::int16_t samples[kChannels * kWaveCapacityFrames];

  bool IsSilence() const { return frames == 0; }
  bool SameSoundAs(const LoopImage& other) const {
    return frames == other.frames && (IsSilence() || (rate == other.rate && periods == other.periods)) &&
           std::equal(samples, samples + 2 * frames, other.samples);
  }
};

// No sound: no frames. One for the whole program, made on the heap as it
// starts and never freed: as a constant it would put its whole zero sample
// array into the program file, and on the heap its pages are never touched.
const LoopImage& Silence();

// Reads a RIFF/WAVE image from memory, its length taken from its own header,
// into `out`. Accepts only the engine's own format (PCM, kChannels of
// kBitsPerSample at kLowestFramesPerSecond to kHighestFramesPerSecond) with 2 to
// kWaveCapacityFrames frames. One frame is a constant
// level, not a tone, so it is refused like an empty image.
bool ReadLoopImage(const void* wav, LoopImage& out);

// The whole periods a loop of interleaved stereo frames holds, counted on
// the right channel (the left when the right is silent): every wave the
// engine builds, band-limited ones included, crosses zero twice a period,
// and moves less than half a period from one frame to the next. 0 when
// the count is not that of a tone.
std::int32_t PeriodsIn(const std::int16_t* samples, std::int32_t frames);
