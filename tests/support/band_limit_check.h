#pragma once
// Judging one channel of a band-limited loop by its spectrum: a loop of
// whole periods has every component on a bin of its own, so a DFT over the
// loop reads each harmonic, and anything between them, exactly.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/tone_style.h"

// One channel (0 left, 1 right) of interleaved stereo frames.
std::vector<double> ChannelOf(const std::vector<std::int16_t>& frames, int channel);

// The amplitude of the component completing `cycles` whole cycles over the
// samples (a direct DFT at that one bin).
double ComponentAmplitude(const std::vector<double>& samples, std::int64_t cycles);

// The ideal wave's harmonic n relative to its fundamental, by the textbook
// series: 1/n for the square's odd harmonics and the sawtooth's, 1/n^2 for
// the triangle's odd ones, none for the sine's.
double IdealHarmonicRatio(Waveform waveform, std::int64_t n);

// What is wrong with a loop holding `periods` periods of the waveform, each
// fault in a few words: a component at a bin that is no harmonic below half
// the rate (DC and half the rate included), where folding back would put
// one, above floorDbc, or above what rounding to 16 bits leaves there when
// that is higher (four times the amplitude a bin gets on average from
// rounding errors spread evenly over half a step: 2.3 / sqrt(frames) steps;
// a 147-frame loop at -20 dB reaches -88 dBc); a harmonic off its
// ideal level by more than toleranceDb, or, for one too small for 16-bit
// samples to hold that closely, by more than half a step of the samples.
// Empty when nothing is.
std::string SpectrumFaults(const std::vector<double>& loop, std::int64_t periods, Waveform waveform,
                           double floorDbc = -90, double toleranceDb = 0.1);
