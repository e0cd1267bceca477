#include "tests/support/tone_pitch.h"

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
    const double raw = std::arg(z * std::polar(1.0, -std::fmod(step * k, 2 * std::numbers::pi)));
    if (f > from) {
      const double jump = raw - previous;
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
  const long double slope = (n * skp - sk * sp) / (n * skk - sk * sk);  // radians per frame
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
  const double amplitude = 2 * std::abs(sum) / weights;
  return 20 * std::log10(std::max(amplitude, 1e-3) / 32768);
}

EnvelopeStep LargestEnvelopeStep(const std::vector<std::int16_t>& recording) {
  EnvelopeStep largest;
  for (std::size_t i = 2; i + 1 < recording.size(); i += 2) {
    const double now = std::hypot(recording[i], recording[i + 1]);
    const double before = std::hypot(recording[i - 2], recording[i - 1]);
    if (std::fabs(now - before) > largest.size) largest = {std::fabs(now - before), static_cast<long>(i / 2)};
  }
  return largest;
}
