#pragma once
// Writing one period of a stereo sine tone into a WAV image: the loop the
// program played before it played exact loops, kept for --one-period. Looped,
// it repeats every whole number of frames, so it sounds at 44100 / frames Hz
// rather than at the frequency asked.
#include <cstdint>

#include "engine/tone_style.h"
#include "engine/wave_image.h"

inline constexpr double kAmplitude = 32000;  // a little headroom below full scale
// Truncated on purpose, not M_PI: the tone's samples are defined frame by
// frame with this value, and the tests' expected sample values depend on it.
inline constexpr double kPi = 3.14159265358979;

// Writes bytes 0 to 43 of the image and nothing else.
void WriteWaveHeader(WaveRecord& image, std::int32_t frames, std::int32_t channels, std::int32_t rate,
                     int bits);

// The one-period image holds at most this many frames: one period down to 8.82 Hz.
inline constexpr int kOnePeriodCapacityFrames = 5000;

// Writes the header and the whole number of frames nearest to one period of
// firstHz (capped at kOnePeriodCapacityFrames): a sine of firstHz on the right, a
// cosine of secondHz on the left. The style's level and channels apply as in
// the exact loop; its waveform does not: this image is always a sine. firstHz
// must be greater than zero. Frames past the new count keep their old values.
void BuildSineWave(WaveRecord& image, double firstHz, double secondHz, const ToneStyle& style = {});
