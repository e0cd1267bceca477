#pragma once
// Writing one period of a stereo sine tone into a WAV image.
#include <cstdint>

#include "engine/wave_image.h"

inline constexpr double kAmplitude = 32000;  // a little headroom below full scale
// Truncated on purpose, not M_PI: the tone's samples are defined frame by
// frame with this value, and the tests' expected sample values depend on it.
inline constexpr double kPi = 3.14159265358979;

// Writes bytes 0 to 43 of the image and nothing else.
void WriteWaveHeader(WaveRecord& image, std::int32_t frames, std::int32_t channels, std::int32_t rate,
                     int bits);

// Writes the header and the whole number of frames nearest to one period of
// firstHz (capped at the image's capacity): a sine of firstHz on the right, a
// cosine of secondHz on the left. firstHz must be greater than zero. Frames
// past the new count keep their old values.
void BuildSineWave(WaveRecord& image, double firstHz, double secondHz);
