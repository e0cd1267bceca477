/*
 * Judges a generated noise loop by taking one channel's DFT with FFTW and measuring power over
 * frequency ranges, then compares its level and samples with the same style's loop built at 0 dB.
 * SpectrumOf builds a Spectrum, whose ForBins turns a frequency range into bin indices; Power sums
 * the bins' squared magnitudes there and Density averages them. NoiseFaults runs the checks in
 * turn and appends each failure as a short clause to one string.
 */
#include "tests/support/noise_check.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <sstream>

#include "engine/exact_wave.h"
#include "tests/support/band_limit_check.h"
#include "tests/support/tone_frames.h"

namespace {

// The loop's spectrum, bins 0 .. frames / 2, bin k at k * rate / frames Hz.
struct Spectrum {
  std::vector<std::complex<double>> bins;
  double binHz;

  // The bins whose frequency lies in [lowHz, highHz].
  template <typename Each>
  void ForBins(double lowHz, double highHz, Each each) const {
    // The 1e-6 slack keeps a bound that lies exactly on a bin from being lost to rounding: at 0.25
    // Hz a bin, 20 Hz maps to bin 80 even when the division comes out a hair off 80.
    const auto first = static_cast<std::size_t>(std::max(0.0, std::ceil(lowHz / binHz - 1e-6)));
    // Clamped to the final bin, so a range reaching past half the rate stops at bins.size() - 1.
    const auto last = std::min(bins.size() - 1, static_cast<std::size_t>(std::floor(highHz / binHz + 1e-6)));
    for (std::size_t k = first; k <= last && first <= last; ++k) each(k);
  }
  double Power(double lowHz, double highHz) const {
    double power = 0;
    ForBins(lowHz, highHz, [&](std::size_t k) { power += std::norm(bins[k]); });
    return power;
  }
  // The mean power of a bin: power per hertz, up to a constant.
  double Density(double lowHz, double highHz) const {
    double power = 0;
    std::size_t count = 0;
    ForBins(lowHz, highHz, [&](std::size_t k) { power += std::norm(bins[k]), ++count; });
    return power / static_cast<double>(count);
  }
};

Spectrum SpectrumOf(std::vector<double> samples, double rate) {
  const auto n = static_cast<int>(samples.size());
  // A real transform of n samples has n / 2 + 1 distinct bins, rate / n hertz apart; four seconds
  // at 44100 Hz gives 0.25 Hz a bin.
  Spectrum spectrum{std::vector<std::complex<double>>(samples.size() / 2 + 1), rate / n};
  // std::complex<double> is laid out as fftw_complex.
  const fftw_plan plan = fftw_plan_dft_r2c_1d(n, samples.data(), reinterpret_cast<fftw_complex*>(spectrum.bins.data()),
                                              FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  return spectrum;
}

double Db(double ratio) { return 10 * std::log10(ratio); }

}  // namespace

std::vector<Band> OctaveBands(double rate) {
  std::vector<Band> bands;
  for (double low = 20; low < 20000 && 2 * low <= rate / 2; low *= 2) bands.push_back({low, std::min(2 * low, 20000.0)});
  return bands;
}

double RmsDbfs(const std::vector<std::int16_t>& frames, int channel) {
  double power = 0;
  for (std::size_t i = static_cast<std::size_t>(channel); i < frames.size(); i += 2) power += double(frames[i]) * frames[i];
  // The mean square over the channel's frames, in dB, minus the dB of a full-scale square
  // (32768^2), so a constant sample of 32768 reads 0 dBFS.
  return Db(power / static_cast<double>(frames.size() / 2)) - Db(32768.0 * 32768.0);
}

std::string NoiseFaults(const std::vector<std::int16_t>& frames, std::int32_t rate, std::int32_t hz,
                        const ToneStyle& style) {
  std::ostringstream faults;
  const auto n = static_cast<std::int64_t>(frames.size() / 2);
  // A short loop is reported and checked further, so that every fault shows; only an empty one
  // stops, since the spectrum needs samples.
  if (n < 4 * static_cast<std::int64_t>(rate)) faults << n << " frames are less than four seconds; ";
  if (n == 0) return faults.str();
  const std::vector<double> left = ChannelOf(frames, 0), right = ChannelOf(frames, 1);
  const bool soundsLeft = SoundsLeft(style.channels), soundsRight = SoundsRight(style.channels);
  for (const auto& [name, samples, sounds] : {std::tuple{"left", &left, soundsLeft}, std::tuple{"right", &right, soundsRight}})
    if (!sounds && std::any_of(samples->begin(), samples->end(), [](double x) { return x != 0; }))
      faults << "the silent " << name << " sounds; ";
  if (style.channels == ChannelMode::InPhase && left != right) faults << "in phase, the channels differ; ";

  // The right channel is analysed unless it is meant to be silent, and then the left.
  const Spectrum spectrum = SpectrumOf(soundsRight ? right : left, rate);
  // Rounding to 16 bits leaves a variance of 1/12 a sample, n / 12 a bin on
  // average; a bin's power is spread exponentially about that, so 30 times
  // it is not reached once in 10^13 bins.
  const double roundingFloor = 30 * static_cast<double>(n) / 12;
  spectrum.ForBins(0, 10 - 1e-3, [&](std::size_t k) {
    if (std::norm(spectrum.bins[k]) > roundingFloor) faults << "a component at " << k * spectrum.binHz << " Hz; ";
  });
  if (n % 2 == 0 && std::norm(spectrum.bins.back()) > roundingFloor) faults << "a component at half the rate; ";

  const std::vector<Band> octaves = OctaveBands(rate);
  if (style.waveform == Waveform::White) {
    double lowest = INFINITY, highest = 0;
    for (const Band& band : octaves) {
      lowest = std::min(lowest, spectrum.Density(band.lowHz, band.highHz));
      highest = std::max(highest, spectrum.Density(band.lowHz, band.highHz));
    }
    if (Db(highest / lowest) > 0.5) faults << "white's octave bands spread over " << Db(highest / lowest) << " dB; ";
  } else if (style.waveform == Waveform::Pink) {
    for (std::size_t b = 1; b < octaves.size(); ++b) {
      const double fall = Db(spectrum.Density(octaves[b - 1].lowHz, octaves[b - 1].highHz) /
                             spectrum.Density(octaves[b].lowHz, octaves[b].highHz));
      // The last band may end short of its octave; 1/f over it falls less.
      const double octavesApart = std::log2((octaves[b].highHz - octaves[b].lowHz) / std::log(octaves[b].highHz / octaves[b].lowHz) /
                                            ((octaves[b - 1].highHz - octaves[b - 1].lowHz) /
                                             std::log(octaves[b - 1].highHz / octaves[b - 1].lowHz)));
      // For 1/f noise a band's mean density goes as ln(b/a) / (b - a), so octavesApart is the log2
      // ratio of those means; full octaves give 1 and must fall 10·log10(2) ≈ 3.01 dB, within 0.3
      // dB.
      if (std::fabs(fall - 10 * std::log10(2.0) * octavesApart) > 0.3)
        faults << "pink falls " << fall << " dB into the octave from " << octaves[b].lowHz << " Hz; ";
    }
  } else if (style.waveform == Waveform::Band) {
    // The band spans a third of an octave centred on hz, about 891 to 1122 Hz for 1000 Hz;
    // Power(0, rate) is clamped to the last bin and so covers the whole spectrum.
    const double share = spectrum.Power(hz / std::pow(2, 1 / 6.0), hz * std::pow(2, 1 / 6.0)) / spectrum.Power(0, rate);
    if (share < 0.99) faults << "the band holds " << 100 * share << "% of the power; ";
  }

  if (style.channels == ChannelMode::Quadrature) {
    const Spectrum leftSpectrum = SpectrumOf(left, rate);
    std::vector<Band> bands = octaves;
    if (style.waveform == Waveform::Band) bands = {{hz / std::pow(2, 1 / 6.0), hz * std::pow(2, 1 / 6.0)}};
    for (const Band& band : bands) {
      std::complex<double> cross = 0;
      // Summing left times conj(right) over the band gives the power-weighted phase difference;
      // its argument is +90 degrees when the left runs a quarter cycle ahead.
      spectrum.ForBins(band.lowHz, band.highHz, [&](std::size_t k) { cross += leftSpectrum.bins[k] * std::conj(spectrum.bins[k]); });
      const double degrees = std::arg(cross) * 180 / std::numbers::pi;
      if (std::fabs(degrees - 90) > 1) faults << "the left leads by " << degrees << " degrees from " << band.lowHz << " Hz; ";
      const double apart = Db(leftSpectrum.Power(band.lowHz, band.highHz) / spectrum.Power(band.lowHz, band.highHz));
      if (std::fabs(apart) > 0.1) faults << "the left is " << apart << " dB off the right from " << band.lowHz << " Hz; ";
    }
  }

  // The level: the peak, and the whole loop against the same noise at 0 dB.
  const double gain = std::pow(10, style.levelDb / 20.0);
  double peak = 0;
  for (const auto* samples : {soundsLeft ? &left : nullptr, soundsRight ? &right : nullptr})
    if (samples != nullptr)
      for (const double x : *samples) peak = std::max(peak, std::fabs(x));
  // Rounding gives an exact integer target: at -6 dB the gain is 0.5012, and 32000 times it rounds
  // to 16038.
  if (peak != std::lround(32000 * gain)) faults << "the highest sample is " << peak << "; ";
  // The 0 dB reference record is allocated once for all calls and refilled by BuildExactWave on
  // each one.
  static const auto full = std::make_unique<WaveRecord>();
  BuildExactWave(*full, rate, hz, hz, {0, style.channels, style.waveform});
  const std::vector<std::int16_t> fullFrames = FramesOf(*full);
  if (fullFrames.size() != frames.size()) return faults.str() + "the loop at 0 dB has another length; ";
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (std::fabs(frames[i] - gain * fullFrames[i]) > 0.5 + 0.5 * gain + 1e-9) {
      faults << "sample " << i << " is " << frames[i] << ", the level's " << gain * fullFrames[i] << "; ";
      break;
    }
  return faults.str();
}
