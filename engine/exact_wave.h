#pragma once
// The exact loop: the shortest run of whole periods that is also a whole
// number of frames. Looped end to end it repeats at exactly the frequency
// asked, and its last frame runs on into its first with no seam.
#include <cstdint>

#include "engine/wave_image.h"

// The rate a tone of these whole frequencies plays at: kFramesPerSecond below
// 22050 Hz, kHighFramesPerSecond below 48000 Hz, and 0 when no rate of ours
// carries it (or a frequency is below 1 Hz).
std::int32_t ExactLoopRate(std::int32_t firstHz, std::int32_t secondHz);

// The frames of the exact loop at a rate the frequencies fit: rate divided
// by the greatest common divisor of the rate and both frequencies. At most
// one second.
std::int32_t ExactLoopFrames(std::int32_t rate, std::int32_t firstHz, std::int32_t secondHz);

// Writes the header and the exact loop at ExactLoopRate: a sine of firstHz on
// the right, a cosine of secondHz on the left, amplitude kAmplitude. When no
// rate carries them, the header alone (no frames), which no sound service
// plays. Frames past the new count keep their old values.
void BuildExactWave(WaveRecord& image, std::int32_t firstHz, std::int32_t secondHz);
