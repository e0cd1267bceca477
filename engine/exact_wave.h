#pragma once
// The exact loop: the shortest run of whole periods that is also a whole
// number of frames. Looped end to end it repeats at exactly the frequency
// asked, and its last frame runs on into its first with no seam.
#include <cstdint>

#include "engine/tone_style.h"
#include "engine/wave_image.h"

// Whether a rate carries both frequencies: each at least 1 Hz and strictly
// below half the rate (at half of it a sine is sampled at its zeros; above,
// it would sound as its alias).
bool RateCarries(std::int32_t rate, std::int32_t firstHz, std::int32_t secondHz);

// The frames of the exact loop at a rate that carries the frequencies: the
// rate divided by the greatest common divisor of the rate and both
// frequencies. At most one second.
std::int32_t ExactLoopFrames(std::int32_t rate, std::int32_t firstHz, std::int32_t secondHz);

// Writes the header and the exact loop at `rate` (kLowestFramesPerSecond to
// kHighestFramesPerSecond) in the given style: firstHz on the right, secondHz
// on the left. The default style is a sine of firstHz on the right and a
// cosine of secondHz on the left, amplitude kAmplitude. Other waveforms hold
// only harmonics below half the rate and are scaled as a whole so that their
// highest sample is kAmplitude at 0 dB; the level scales every waveform. When
// the rate does not carry the frequencies, the header alone (no frames),
// which no sound service plays: silence, never an alias. A noise waveform
// builds the noise loop of engine/noise_loop.h instead, its band (if any)
// around firstHz. Frames past the new count keep their old values.
void BuildExactWave(WaveRecord& image, std::int32_t rate, std::int32_t firstHz, std::int32_t secondHz,
                    const ToneStyle& style = {});
