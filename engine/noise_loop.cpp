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

// The noise's waves: one inverse complex FFT of `frames` points over the
// spectrum's bins 0 .. frames / 2, the others zero. Its real part is the
// noise, its imaginary part the same noise with every component a quarter
// cycle behind, so the left in quadrature is the negated imaginary part and
// one transform serves every channel mode. Single precision: its error is a
// small fraction of the output's least bit, and it halves the memory a
// first build faults in. Planned once for each length and kept with its
// array, with the spectrum the array last held, so that a build with the
// same spectrum (white or pink at another frequency, level or channels)
// only scales the waves again.
class LoopTransform {
 public:
  struct Spectrum {
    std::int32_t frames = 0;
    std::size_t lowest = 0, highest = 0;
    bool pink = false;
    friend bool operator==(const Spectrum&, const Spectrum&) = default;
  };

  // The waves of `spectrum`, made when they are not the ones held.
  const fftwf_complex* Waves(const Spectrum& spectrum) {
    if (spectrum == held_) return array_;
    Prepare(spectrum.frames);
    float* values = reinterpret_cast<float*>(array_);  // FFTW's layout: re, im, re, im ...
    std::fill(values, values + 2 * static_cast<std::size_t>(spectrum.frames), 0.0f);
    for (std::size_t k = spectrum.lowest; k <= spectrum.highest; ++k) {
      const double magnitude = spectrum.pink ? 1.0 / std::sqrt(static_cast<double>(k)) : 1.0;
      const double phase = 2 * std::numbers::pi * PhaseTurns(k);
      array_[k][0] = static_cast<float>(magnitude * std::cos(phase));
      array_[k][1] = static_cast<float>(magnitude * std::sin(phase));
    }
    fftwf_execute(plan_);
    held_ = spectrum;
    return array_;
  }

 private:
  void Prepare(std::int32_t frames) {
    if (frames == held_.frames) return;
    if (plan_ != nullptr) fftwf_destroy_plan(plan_);
    fftwf_free(array_);
    array_ = fftwf_alloc_complex(static_cast<std::size_t>(frames));
    // FFTW_ESTIMATE plans without running trials on the array.
    plan_ = fftwf_plan_dft_1d(frames, array_, array_, FFTW_BACKWARD, FFTW_ESTIMATE);
    held_ = {frames};
  }

  Spectrum held_;  // its frames are the array's and the plan's
  fftwf_complex* array_ = nullptr;
  fftwf_plan plan_ = nullptr;
};

// Alive for the whole process, so that no ending has to order its release.
LoopTransform& Transform() {
  static auto* transform = new LoopTransform;
  return *transform;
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


  const fftwf_complex* waves = Transform().Waves({frames, lowest, highest, style.waveform != Waveform::White});
  const bool quadrature = style.channels == ChannelMode::Quadrature;
  const bool left = SoundsLeft(style.channels), right = SoundsRight(style.channels);
  const int leftPart = quadrature ? 1 : 0;  // negated in quadrature
  double peak = 0;
  for (std::int32_t i = 0; i < frames; ++i) {
    if (right) peak = std::max(peak, static_cast<double>(std::abs(waves[i][0])));
    if (left) peak = std::max(peak, static_cast<double>(std::abs(waves[i][leftPart])));
  }
  // The level is in the image, as for every waveform.
  const double scale = kAmplitude * LevelGain(style.levelDb) / peak;
  const double leftScale = quadrature ? -scale : scale;
  WriteWaveHeader(image, frames, kChannels, rate, kBitsPerSample);
  for (std::int32_t i = 0; i < frames; ++i) {
    image.Frames[i].RightSample.Set(right ? RoundToInt16(scale * waves[i][0]) : std::int16_t{0});
    image.Frames[i].LeftSample.Set(left ? RoundToInt16(leftScale * waves[i][leftPart]) : std::int16_t{0});
  }
}
