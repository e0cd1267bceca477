#pragma once
// One sound as the audio thread plays it: a loop of interleaved 16-bit
// stereo frames, a sweep rendered from its formula, or silence when it has
// neither.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "engine/sweep.h"
#include "engine/wave_image.h"

struct LoopImage {
  std::int32_t frames = 0;  // 0: no loop (silence, or a sweep)
  std::int32_t rate = kFramesPerSecond;
  // The whole periods of the tone the loop holds (its frame i sits at i *
  // periods / frames of a cycle), so that a change can keep the tone's phase;
  // 0 when the loop shows none (a silent channel pair, say).
  std::int32_t periods = 0;
  // Only the first `frames` are the sound. Left uninitialised: most loops are
  // short, and the pages past them are then never touched.
  std::int16_t samples[kChannels * kWaveCapacityFrames];
  // A sweep plays in place of the loop (frames is then 0), its frame 0 where
  // its fade-in begins. A plain value, so the event thread copies it into
  // the mailbox's slot and the audio thread renders it without allocating.
  std::optional<SweepWave> sweep;

  bool IsSilence() const { return frames == 0 && !sweep; }
  bool IsSweep() const { return sweep.has_value(); }
  // A sweep always starts again from its beginning, so it is never the
  // sound already playing.
  bool SameSoundAs(const LoopImage& other) const {
    return !IsSweep() && !other.IsSweep() && frames == other.frames &&
           (IsSilence() || (rate == other.rate && periods == other.periods)) &&
           std::equal(samples, samples + 2 * frames, other.samples);
  }
  // Turns the slot into silence, or into `wave` at its rate.
  void MakeSilence() {
    frames = 0;
    sweep.reset();
  }
  void MakeSweep(const SweepWave& wave) {
    frames = 0;
    periods = 0;
    rate = wave.Rate();
    sweep = wave;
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
