#pragma once
// Measuring a recorded tone: the frequency it sounds at, and its level at a
// frequency. Recordings are interleaved left/right samples
// (tests/support/tone_frames.h), the left a cosine and the right a sine.
#include <cstdint>
#include <vector>

// The frequency the tone in frames [from, to) sounds at, to a small fraction
// of a hertz: the two channels together are the rotating phasor
// 32000 e^(i 2 pi f t); its phase against `nearHz` is unwrapped frame by
// frame and fitted with a straight line. `nearHz` must be within rate / 2 of
// the truth.
double SoundingHz(const std::vector<std::int16_t>& recording, double rate, double nearHz, long from, long to);

// The level of `hz` in frames [from, to) of one channel (0 left, 1 right), in
// dB below full scale (32768), through a Hann window.
double LevelDbfs(const std::vector<std::int16_t>& recording, double rate, double hz, long from, long to, int channel);

// The strongest component of one channel in frames [from, from + 32768)
// other than `hz`, in dB below the level at `hz` (dBc): a window of
// 32768 frames (a 7-term Blackman-Harris, whose sidelobes lie some 180 dB
// down), its spectrum's largest bin more than 16 bins from `hz`. A resampler's
// images and sidebands show here; a tone looped exactly leaves only its
// rounding, some 110 dB down.
double StrongestOtherDbc(const std::vector<std::int16_t>& recording, double rate, double hz, long from, int channel);

// The largest change of the tone's amplitude, sqrt(left^2 + right^2), from
// one frame to the next. A steady tone keeps it still and a fade moves it
// gently; a sound cut or started mid-wave jumps.
struct EnvelopeStep {
  double size = 0;
  long frame = 0;  // the frame it steps to
};
EnvelopeStep LargestEnvelopeStep(const std::vector<std::int16_t>& recording);
