#pragma once
// A sweep from one frequency to another: the test signal that finds a
// speaker's resonances, a room's modes or a filter's corner.
//
// A continuous sweep is rendered sample by sample from its formula at the
// sink's rate, rather than from a loop, so that it is exact however long it
// runs: at frame n of a part of N frames, phase 0 at n = 0,
//   linear:      cycles(n) = f0 n / r + (f1 - f0) n^2 / (2 N r)
//   logarithmic: cycles(n) = f0 N (k^(n/N) - 1) / (r ln k), k = f1 / f0
// and the sample is the rounding of amplitude * sin (the right channel) or
// cos (the left, in quadrature) of 2 pi cycles(n). Parts follow one another
// with no step in phase: a repeating sweep jumps back to f0 at the phase
// where it ended, an up-and-down one turns round; one that runs once then
// holds at f1. Above what the sink carries it is silent, fading out before
// its frequency reaches half the rate and in again once it is back below.
//
// Rendering allocates nothing, so the audio thread may do it.
#include <cstdint>

#include "engine/sweep_plan.h"
#include "engine/tone_style.h"

class SweepWave {
 public:
  // `plan` in range (frequencies 10 to 32767 Hz, seconds as above); the
  // level and channels of `style` apply, its waveform does not.
  SweepWave(const SweepPlan& plan, std::int32_t rate, const ToneStyle& style);

  // Writes `frames` interleaved stereo frames from frame `from` of the sweep.
  void Render(std::int64_t from, std::int16_t* out, std::int64_t frames) const;

  // The frequency sounding at frame n, in hertz.
  double FrequencyAt(std::int64_t n) const;
  // Where frame n stands in its cycle, 0 to 1: the right channel is the sine
  // of 2 pi times it. A tone that follows the sweep enters here.
  double PhaseAt(std::int64_t n) const;
  std::int32_t Rate() const { return rate_; }
  // What the sweep was asked to do, to build it again at another rate.
  const SweepPlan& Plan() const { return plan_; }
  // The frames of one part, and whether frame n is past the end of a sweep
  // that runs once (then a steady tone at toHz).
  std::int64_t PartFrames() const { return partFrames_; }
  bool Ended(std::int64_t n) const { return once_ && n >= partFrames_; }

 private:
  // A part of the sweep: which one, the frame within it, and whether it runs
  // back from toHz to fromHz (the second half of an up-and-down sweep).
  struct Part {
    std::int64_t index;
    std::int64_t frame;
    bool back;
  };
  // Frames of a part at or above half the rate: [first, last], empty when
  // first > last. Frequency runs one way in a part, so they are one run.
  struct Run {
    std::int64_t first = 1, last = 0;
    bool Holds(std::int64_t m) const { return m >= first && m <= last; }
  };

  Part PartOf(std::int64_t n) const;
  // The turns from fromHz's way at continuous frame x of a part, and the
  // frequency there.
  long double TurnsForward(long double x) const;
  long double FrequencyForward(long double x) const;
  Run AboveIn(bool back) const;
  // The fade that keeps the sweep below half the rate: 0 to 1.
  double AliasGain(const Part& part) const;

  SweepPlan plan_;
  long double f0_, f1_;
  std::int32_t rate_;
  std::int64_t partFrames_;
  bool linear_, once_, upDown_;
  long double logK_ = 0;       // ln(f1 / f0)
  long double partTurns_ = 0;  // the turns of a whole part, the same either way
  Run aboveForward_, aboveBack_;
  bool holdAbove_;  // the hold after a single part is at or above half the rate
  int fadeFrames_;
  double leftAmplitude_, rightAmplitude_;  // 0 for a silent channel
  bool cosine_;                            // the left a quarter period ahead
};
