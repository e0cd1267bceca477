#include "engine/noise_loop.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "engine/number_text.h"
#include "engine/sine_wave.h"

namespace {

// splitmix64: a generator whose every output is fixed by its definition, so
// the phases are the same on every machine and library.
std::uint64_t SplitMix64(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9;
  x = (x ^ (x >> 27)) * 0x94d049bb133111eb;
  return x ^ (x >> 31);
}

constexpr std::uint64_t kSeed = 0x546f6e6d657368;  // "Tonmesh"

// The phase of bin k, in turns: the bin's own draw, so that a bin keeps its
// phase whichever others the noise holds.
double PhaseTurns(std::size_t bin) { return static_cast<double>(SplitMix64(kSeed + bin) >> 11) * 0x1p-53; }

// An in-place inverse real FFT of `frames` points over either of two arrays
// of frames / 2 + 1 complex values: the spectrum's bins 0 .. frames / 2 in,
// the wave's `frames` samples out over them. Planned once for each length
// and kept with its arrays, as a fresh array costs its page faults at every
// build: 6 MB each for the longest loop.
class LoopTransform {
 public:
  void Prepare(std::int32_t frames) {
    if (frames == frames_) return;
    Release();
    frames_ = frames;
    for (double*& array : arrays_) array = fftw_alloc_real(2 * Bins());
    // FFTW_ESTIMATE plans without running trials on the array; arrays from
    // fftw_alloc_real share their alignment, so the plan runs on either.
    plan_ = fftw_plan_dft_c2r_1d(frames, Spectrum(0), arrays_[0], FFTW_ESTIMATE);
  }
  std::size_t Bins() const { return static_cast<std::size_t>(frames_ / 2 + 1); }
  fftw_complex* Spectrum(int which) { return reinterpret_cast<fftw_complex*>(arrays_[which]); }
  void ClearSpectrum(int which) { std::fill(arrays_[which], arrays_[which] + 2 * Bins(), 0.0); }
  const double* Wave(int which) const { return arrays_[which]; }
  // The spectrum is spent.
  void Run(int which) { fftw_execute_dft_c2r(plan_, Spectrum(which), arrays_[which]); }

 private:
  void Release() {
    if (plan_ != nullptr) fftw_destroy_plan(plan_);
    for (double* array : arrays_) fftw_free(array);
  }
  std::int32_t frames_ = 0;
  double* arrays_[2] = {nullptr, nullptr};
  fftw_plan plan_ = nullptr;
};

// Alive for the whole process, so that no ending has to order its release.
LoopTransform& Transform() {
  static auto* transform = new LoopTransform;
  return *transform;
}

double Peak(const double* wave, std::int32_t frames) {
  double peak = 0;
  for (std::int32_t i = 0; i < frames; ++i) peak = std::max(peak, std::abs(wave[i]));
  return peak;
}

}  // namespace

void BuildNoiseLoop(WaveRecord& image, std::int32_t rate, std::int32_t hz, const ToneStyle& style) {
  const std::int32_t frames = NoiseLoopFrames(rate);
  // Bin k completes k cycles in the loop: k * rate / frames Hz. Below half
  // the rate is 2k < frames.
  const double binHz = static_cast<double>(rate) / frames;
  double lowestHz = kNoiseLowestHz, highestHz = rate / 2.0;
  if (style.waveform == Waveform::Band) {
    lowestHz = std::max(lowestHz, hz / kBandEdgeRatio);
    highestHz = std::min(highestHz, hz * kBandEdgeRatio);
  }
  const auto lowest = static_cast<std::size_t>(std::ceil(lowestHz / binHz - 1e-9));
  const auto highest = std::min(static_cast<std::size_t>(std::floor(highestHz / binHz + 1e-9)),
                                static_cast<std::size_t>((frames - 1) / 2));
  if (lowest > highest) return WriteWaveHeader(image, 0, kChannels, rate, kBitsPerSample);

  // The spectrum: a magnitude for the noise's colour, a phase from the seed.
  const bool quadrature = style.channels == ChannelMode::Quadrature;
  LoopTransform& transform = Transform();
  transform.Prepare(frames);
  transform.ClearSpectrum(0);
  fftw_complex* bins = transform.Spectrum(0);
  for (std::size_t k = lowest; k <= highest; ++k) {
    const double magnitude = style.waveform == Waveform::White ? 1.0 : 1.0 / std::sqrt(static_cast<double>(k));
    const double phase = 2 * std::numbers::pi * PhaseTurns(k);
    bins[k][0] = magnitude * std::cos(phase);
    bins[k][1] = magnitude * std::sin(phase);
  }
  // The left in quadrature: every component a quarter cycle ahead, times i.
  if (quadrature) {
    fftw_complex* turned = transform.Spectrum(1);
    for (std::size_t k = 0; k < transform.Bins(); ++k) {
      turned[k][0] = -bins[k][1];
      turned[k][1] = bins[k][0];
    }
    transform.Run(1);
  }
  transform.Run(0);

  const bool left = SoundsLeft(style.channels), right = SoundsRight(style.channels);
  const double* rightWave = transform.Wave(0);
  const double* leftWave = transform.Wave(quadrature ? 1 : 0);
  const double peak = std::max(left ? Peak(leftWave, frames) : 0.0, right ? Peak(rightWave, frames) : 0.0);
  // The level is in the image, as for every waveform.
  const double scale = kAmplitude * LevelGain(style.levelDb) / peak;
  WriteWaveHeader(image, frames, kChannels, rate, kBitsPerSample);
  for (std::int32_t i = 0; i < frames; ++i) {
    image.Frames[i].RightSample.Set(right ? RoundToInt16(scale * rightWave[i]) : std::int16_t{0});
    image.Frames[i].LeftSample.Set(left ? RoundToInt16(scale * leftWave[i]) : std::int16_t{0});
  }
}
