#include "engine/band_limited.h"

#include <fftw3.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numeric>

namespace {

// The ideal wave's coefficient of sin(n x).
double Harmonic(Waveform waveform, std::int64_t n) {
  const bool odd = n % 2 == 1;
  switch (waveform) {
    case Waveform::Sine:
      return n == 1 ? 1.0 : 0.0;
    case Waveform::Square:
      return odd ? 1.0 / static_cast<double>(n) : 0.0;
    case Waveform::Triangle:
      return odd ? ((n / 2) % 2 == 0 ? 1.0 : -1.0) / static_cast<double>(n * n) : 0.0;
    case Waveform::Sawtooth:
      return (odd ? 1.0 : -1.0) / static_cast<double>(n);
  }
  return 0.0;
}

struct FftwFree {
  void operator()(void* p) const { fftw_free(p); }
};

}  // namespace

std::int64_t HarmonicsBelowHalf(std::int32_t rate, std::int32_t hz) {
  return (static_cast<std::int64_t>(rate) - 1) / (2 * static_cast<std::int64_t>(hz));
}

std::vector<double> BandLimitedPeriod(Waveform waveform, std::int32_t rate, std::int32_t hz, bool quarterAhead) {
  const std::int32_t points = rate / std::gcd(rate, hz);
  // Harmonic n of the tone sounds at n * hz and is kept while below half the
  // rate. Over the points it is the n-th bin, always below points / 2.
  const std::int64_t harmonics = HarmonicsBelowHalf(rate, hz);

  // A half spectrum for the real inverse transform, which gives
  // x[p] = sum over k of X[k] e^(2 pi i k p / points), the upper half being
  // the conjugate of the lower. b sin(n x + phi) is then X[n] = (b/2) (-i) e^(i phi).
  const auto bins = static_cast<std::size_t>(points / 2 + 1);
  std::unique_ptr<fftw_complex[], FftwFree> spectrum(fftw_alloc_complex(bins));
  std::unique_ptr<double[], FftwFree> wave(fftw_alloc_real(static_cast<std::size_t>(points)));
  // FFTW_ESTIMATE plans without touching the arrays and in microseconds.
  fftw_plan plan = fftw_plan_dft_c2r_1d(points, spectrum.get(), wave.get(), FFTW_ESTIMATE);
  for (std::size_t k = 0; k < bins; ++k) spectrum[k][0] = spectrum[k][1] = 0;
  for (std::int64_t n = 1; n <= harmonics; ++n) {
    const double b = Harmonic(waveform, n);
    if (b == 0) continue;
    // n quarter turns are i^n, exact.
    static constexpr std::complex<double> kQuarterTurns[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const std::complex<double> x = std::complex<double>(0, -b / 2) * (quarterAhead ? kQuarterTurns[n % 4] : 1.0);
    spectrum[static_cast<std::size_t>(n)][0] = x.real();
    spectrum[static_cast<std::size_t>(n)][1] = x.imag();
  }
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  return std::vector<double>(wave.get(), wave.get() + points);
}
