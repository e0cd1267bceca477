#pragma once
// Judging a noise loop (engine/noise_loop.h) by its spectrum: every component
// completes whole cycles in the loop, so a DFT over the whole loop reads each
// on a bin of its own, and a band's power exactly.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/tone_style.h"

// The octave bands from 20 Hz to 20 kHz (20 to 40 Hz, ... 10240 to 20000 Hz)
// that lie below half the rate.
struct Band {
  double lowHz;
  double highHz;
};
std::vector<Band> OctaveBands(double rate);

// What is wrong with a loop (interleaved left/right frames, as FramesOf gives
// them) played at `rate` as the noise of `style` around `hz`, each fault in a
// few words; empty when nothing is:
// - shorter than four seconds;
// - a silent channel that is not silent, or in phase channels that differ;
// - a component below 10 Hz or at half the rate above what rounding to 16
//   bits leaves there;
// - white: an octave band's power per hertz more than 0.5 dB from another's;
// - pink: an octave band's power per hertz not 3.0 dB (within 0.3 dB) below
//   the band's before it;
// - band: less than 99% of the power within hz / 2^(1/6) to hz * 2^(1/6);
// - quadrature: the channels' cross-spectrum in any octave band (the band
//   noise's own band) not 90 degrees with the left ahead, to within a degree,
//   or their power there more than 0.1 dB apart;
// - the highest sample over the sounding channels not 32000 times the
//   level's factor, rounded; or the loop not the same style's loop at 0 dB
//   scaled by the level, each sample to within the two roundings.
std::string NoiseFaults(const std::vector<std::int16_t>& frames, std::int32_t rate, std::int32_t hz,
                        const ToneStyle& style);

// The RMS of a channel of the loop in dB below full scale (32768).
double RmsDbfs(const std::vector<std::int16_t>& frames, int channel);
