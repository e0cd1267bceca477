#pragma once
// The tone as the engine builds it, in the form a recording is compared with.
#include <cstdint>
#include <vector>

#include "engine/wave_image.h"

// The frames of a WAV image as interleaved left/right samples.
std::vector<std::int16_t> FramesOf(const WaveRecord& image);

// The engine's image of the frames nearest to one period of `hz` on both
// channels (--one-period): short loops at 44100 Hz, for the sound service.
WaveRecord ToneImage(double hz);
// The frames of ToneImage(hz), as FramesOf gives them.
std::vector<std::int16_t> ToneFrames(double hz);

// The frames the program loops for a whole `hz` by default: the exact loop at
// the sink's rate (the tests' sinks run at 44100 Hz unless asked otherwise).
std::vector<std::int16_t> ExactToneFrames(std::int32_t hz, std::int32_t rate = kFramesPerSecond);
