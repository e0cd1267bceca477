/*
 * Measures interleaved stereo recordings, where frame f is at indices 2f and 2f+1. SoundingHz fits
 * a line to the unwrapped phase of the left/right phasor. LevelDbfs correlates one channel with a
 * Hann-weighted complex exponential. StrongestOtherDbc takes a windowed FFTW spectrum.
 * LargestEnvelopeStep scans the amplitude from frame to frame. No state is kept between calls.
 */
#include "tests/support/tone_pitch.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

double SoundingHz(const std::vector<std::int16_t>& recording, double rate, double nearHz, long from, long to) {
  const double step = 2 * std::numbers::pi * nearHz / rate;
  // Least squares over (k, phase): sums in long double, the phase unwrapped.
  long double n = 0, sk = 0, sp = 0, skk = 0, skp = 0;
  double previous = 0, turns = 0;
  for (long f = from; f < to; ++f) {
    const std::complex<double> z(recording[2 * f], recording[2 * f + 1]);
    const double k = static_cast<double>(f - from);
    // Turning back by nearHz leaves only the difference rotating; fmod keeps the angle below 2 pi
    // before polar.
    const double raw = std::arg(z * std::polar(1.0, -std::fmod(step * k, 2 * std::numbers::pi)));
    if (f > from) {
      const double jump = raw - previous;
      // A jump beyond pi is read as a wrap: raw going from 3.1 to -3.1 adds 2 pi, giving 3.18.
      // This is why the true frequency must lie within rate / 2 of nearHz.
      if (jump > std::numbers::pi) turns -= 2 * std::numbers::pi;
      if (jump < -std::numbers::pi) turns += 2 * std::numbers::pi;
    }
    previous = raw;
    const long double phase = raw + turns;
    n += 1;
    sk += k;
    sp += phase;
    skk += static_cast<long double>(k) * k;
    skp += k * phase;
  }
  // Needs at least two frames: with one, the denominator n*skk - sk*sk is 0.
  const long double slope = (n * skp - sk * sp) / (n * skk - sk * sk);  // radians per frame
  // Radians per frame become hertz: a slope of 0.001 at 48000 frames/s adds 7.64 Hz to nearHz.
  return nearHz + static_cast<double>(slope) * rate / (2 * std::numbers::pi);
}

double LevelDbfs(const std::vector<std::int16_t>& recording, double rate, double hz, long from, long to, int channel) {
  const long count = to - from;
  std::complex<double> sum = 0;
  double weights = 0;
  for (long k = 0; k < count; ++k) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(count));
    sum += w * recording[2 * (from + k) + channel] * std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(k) / rate);
    weights += w;
  }
  // A real wave of amplitude A correlates to A/2, hence the 2. The floor of 1e-3 caps the result
  // near -150.3 dB.
  const double amplitude = 2 * std::abs(sum) / weights;
  return 20 * std::log10(std::max(amplitude, 1e-3) / 32768);
}

double StrongestOtherDbc(const std::vector<std::int16_t>& recording, double rate, double hz, long from, int channel) {
  constexpr std::size_t kLength = 32768;
  constexpr double kTerms[] = {0.27105140069342, -0.43329793923448, 0.21812299954311, -0.06592544638803,
                               0.01081174209837, -0.00077658482522, 0.00001388721735};
  std::vector<double> x(kLength);
  for (std::size_t k = 0; k < kLength; ++k) {
    double w = 0;
    for (std::size_t t = 0; t < std::size(kTerms); ++t)
      w += kTerms[t] * std::cos(2 * std::numbers::pi * static_cast<double>(t * k) / kLength);
    // Frames from through from + 32767 must exist in the recording.
    x[k] = w * recording[2 * (static_cast<std::size_t>(from) + k) + static_cast<std::size_t>(channel)];
  }
  // std::complex<double> is laid out as fftw_complex.
  std::vector<std::complex<double>> spectrum(kLength / 2 + 1);
  const fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(kLength), x.data(),
                                              reinterpret_cast<fftw_complex*>(spectrum.data()), FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  // For example, 1000 Hz at 48000 gives bin 682.67. Bins within 16 of it are taken as the tone's
  // main lobe.
  const double toneBin = hz * kLength / rate;
  double tone = 0, other = 0;
  for (std::size_t b = 0; b <= kLength / 2; ++b) {
    const double magnitude = std::abs(spectrum[b]);
    if (std::fabs(static_cast<double>(b) - toneBin) <= 16)
      tone = std::max(tone, magnitude);
    else
      other = std::max(other, magnitude);
  }
  return 20 * std::log10(std::max(other, 1e-12) / std::max(tone, 1e-12));
}

EnvelopeStep LargestEnvelopeStep(const std::vector<std::int16_t>& recording) {
  EnvelopeStep largest;
  // Starts at frame 1 against frame 0; fewer than two frames leaves size 0 at frame 0. The strict
  // > keeps the first of equal steps.
  for (std::size_t i = 2; i + 1 < recording.size(); i += 2) {
    const double now = std::hypot(recording[i], recording[i + 1]);
    const double before = std::hypot(recording[i - 2], recording[i - 1]);
    if (std::fabs(now - before) > largest.size) largest = {std::fabs(now - before), static_cast<long>(i / 2)};
  }
  return largest;
}
