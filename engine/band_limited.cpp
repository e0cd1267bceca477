#include "engine/band_limited.h"

#include <fftw3.h>

#include <complex>
#include <cstddef>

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
    case Waveform::White:
    case Waveform::Pink:
    case Waveform::Band:
      return 0.0;  // no harmonics: engine/noise_loop.h builds the noises
  }
  return 0.0;
}

// The real inverse transform of one period, kept from one build to the next
// with its arrays: planning it costs far more than running it (about 13 ms
// against 0.6 ms at 192000 points), and the rate changes only with the sink.
class PeriodTransform {
 public:
  // Ready for `points` points; the spectrum is all zero.
  void Prepare(std::int32_t points) {
    if (points != points_) {
      Release();
      points_ = points;
      spectrum_ = fftw_alloc_complex(Bins());
      wave_ = fftw_alloc_real(static_cast<std::size_t>(points));
      // FFTW_ESTIMATE plans without running trials on the arrays.
      plan_ = fftw_plan_dft_c2r_1d(points, spectrum_, wave_, FFTW_ESTIMATE);
    }
    for (std::size_t k = 0; k < Bins(); ++k) spectrum_[k][0] = spectrum_[k][1] = 0;
  }
  // x[p] = sum over k of X[k] e^(2 pi i k p / points), the upper half of the
  // spectrum being the conjugate of the lower. The spectrum is spent.
  void Run() { fftw_execute(plan_); }
  void Set(std::size_t bin, std::complex<double> x) {
    spectrum_[bin][0] = x.real();
    spectrum_[bin][1] = x.imag();
  }
  const double* Wave() const { return wave_; }

 private:
  std::size_t Bins() const { return static_cast<std::size_t>(points_ / 2 + 1); }
  void Release() {
    if (plan_ != nullptr) fftw_destroy_plan(plan_);
    fftw_free(spectrum_);
    fftw_free(wave_);
  }
  std::int32_t points_ = 0;
  fftw_complex* spectrum_ = nullptr;
  double* wave_ = nullptr;
  fftw_plan plan_ = nullptr;
};

// Alive for the whole process, so that no ending has to order its release.
PeriodTransform& Transform() {
  static auto* transform = new PeriodTransform;
  return *transform;
}

}  // namespace

std::int64_t HarmonicsBelowHalf(std::int32_t rate, std::int32_t hz) {
  return (static_cast<std::int64_t>(rate) - 1) / (2 * static_cast<std::int64_t>(hz));
}

void BandLimitedPeriod(Waveform waveform, std::int32_t rate, std::int32_t hz, bool quarterAhead,
                       std::vector<double>& period) {
  PeriodTransform& transform = Transform();
  transform.Prepare(rate);
  // b sin(n x) is X[n] = (b/2) (-i); n quarter turns multiply it by i^n, exactly.
  static constexpr std::complex<double> kQuarterTurns[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  const std::int64_t harmonics = HarmonicsBelowHalf(rate, hz);
  for (std::int64_t n = 1; n <= harmonics; ++n) {
    const double b = Harmonic(waveform, n);
    if (b == 0) continue;
    transform.Set(static_cast<std::size_t>(n),
                  std::complex<double>(0, -b / 2) * (quarterAhead ? kQuarterTurns[n % 4] : 1.0));
  }
  transform.Run();
  period.assign(transform.Wave(), transform.Wave() + rate);
}
