/*
 * Checks one channel of a loop by its spectrum. ChannelOf pulls one side out of interleaved
 * stereo, and ComponentAmplitude evaluates a single DFT bin. SpectrumFaults walks every bin from
 * DC to half the rate, measuring the fundamental at bin `periods`. It compares the other multiples
 * of `periods` with IdealHarmonicRatio's level and every remaining bin with a noise floor.
 */
#include "tests/support/band_limit_check.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <sstream>

std::vector<double> ChannelOf(const std::vector<std::int16_t>& frames, int channel) {
  std::vector<double> samples;
  // Frames alternate left and right, so frame i's sample sits at index 2i + channel; starting at
  // the channel and stepping by two picks one side.
  for (std::size_t i = static_cast<std::size_t>(channel); i < frames.size(); i += 2) samples.push_back(frames[i]);
  return samples;
}

double ComponentAmplitude(const std::vector<double>& samples, std::int64_t cycles) {
  const auto n = static_cast<std::int64_t>(samples.size());
  std::complex<double> sum = 0;
  // The phase as a whole number of 1/n turns, so that it stays exact.
  for (std::int64_t i = 0; i < n; ++i)
    sum += samples[static_cast<std::size_t>(i)] *
           std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(i * cycles % n) / static_cast<double>(n));
  const bool edge = cycles % n == 0 || 2 * (cycles % n) == n;  // DC and half the rate have no mirror bin
  // A real sinusoid of amplitude A puts A·n/2 into its bin and as much into the mirror bin, so
  // doubling restores A. DC and half the rate land in one bin: n = 4 samples all 1 give sum 4 at
  // bin 0, and 4/4 = 1.
  return std::abs(sum) * (edge ? 1.0 : 2.0) / static_cast<double>(n);
}

double IdealHarmonicRatio(Waveform waveform, std::int64_t n) {
  const auto x = static_cast<double>(n);
  switch (waveform) {
    case Waveform::Sine:
      return n == 1 ? 1 : 0;
    case Waveform::Square:
      return n % 2 == 1 ? 1 / x : 0;
    case Waveform::Triangle:
      return n % 2 == 1 ? 1 / (x * x) : 0;
    case Waveform::Sawtooth:
      return 1 / x;
    case Waveform::White:
    case Waveform::Pink:
    case Waveform::Band:
      return 0;  // no harmonics: tests/support/noise_check.h judges the noises
  }
  return 0;
}

std::string SpectrumFaults(const std::vector<double>& loop, std::int64_t periods, Waveform waveform, double floorDbc,
                           double toleranceDb) {
  const auto frames = static_cast<std::int64_t>(loop.size());
  const double fundamental = ComponentAmplitude(loop, periods);
  // A rounding error uniform over +-half a step has a variance of 1/12, which
  // gives each bin an amplitude of 2 sqrt(1/12 / frames) on average.
  const double rounding = 4 * 2 * std::sqrt(1.0 / 12 / static_cast<double>(frames));
  // With a fundamental of 10000 and floorDbc -90, the first term is 0.32. A 147-frame loop gives
  // 8/sqrt(1764) = 0.19 for rounding, so the floor is 0.32.
  const double floor = std::max(fundamental * std::pow(10, floorDbc / 20), rounding);
  const double tolerance = std::pow(10, toleranceDb / 20) - 1;
  constexpr double kHalfStep = 0.5;
  std::ostringstream faults;
  for (std::int64_t bin = 0; 2 * bin <= frames; ++bin) {
    const double amplitude = ComponentAmplitude(loop, bin);
    // Only multiples of `periods` strictly below half the rate count as harmonics; a multiple at
    // exactly half the rate is judged against the floor instead.
    if (bin > 0 && bin % periods == 0 && 2 * bin < frames) {
      const std::int64_t n = bin / periods;
      const double ideal = fundamental * IdealHarmonicRatio(waveform, n);
      if (std::fabs(amplitude - ideal) > std::max(ideal * tolerance, kHalfStep))
        faults << "harmonic " << n << " at " << 20 * std::log10(amplitude / fundamental) << " dBc, ideal "
               << 20 * std::log10(ideal / fundamental) << "; ";
    } else if (amplitude > floor) {
      faults << "bin " << bin << " of " << frames << " at " << 20 * std::log10(amplitude / fundamental) << " dBc; ";
    }
  }
  return faults.str();
}
