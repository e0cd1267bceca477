#pragma once
// One period of a waveform with no component at or above half the rate: the
// sum of the ideal wave's harmonics that the rate carries, in the ideal
// wave's ratios (odd harmonics at 1/n for the square, alternating at 1/n^2
// for the triangle, every harmonic at 1/n for the sawtooth, the fundamental
// alone for the sine). Each starts at phase 0 rising, like the sine.
#include <cstdint>
#include <vector>

#include "engine/tone_style.h"

// The harmonics of hz below half the rate: the highest n with n * hz < rate / 2.
std::int64_t HarmonicsBelowHalf(std::int32_t rate, std::int32_t hz);

// Fills `period` with the wave of hz at every phase the exact loop at `rate`
// can visit: `rate` points, point q at q / rate turns (the loop's frame i is
// at (i * hz) mod rate). quarterAhead reads the whole wave a quarter period
// later (each harmonic n turned by n quarter turns), which makes the sine a
// cosine. Unscaled: the caller scales the whole wave. hz must be at least 1
// and below half the rate. One inverse FFT of `rate` points, planned once
// for each rate; event thread only.
void BandLimitedPeriod(Waveform waveform, std::int32_t rate, std::int32_t hz, bool quarterAhead,
                       std::vector<double>& period);
