#pragma once
// Finding a looped image, sample for sample, in a recording.
#include <cstdint>
#include <vector>

#include "engine/wave_image.h"

// The frames of a WAV image as interleaved left/right samples.
std::vector<std::int16_t> FramesOf(const WaveRecord& image);

// The engine's image of one period of `hz` on both channels.
WaveRecord ToneImage(double hz);
// The frames of ToneImage(hz), as FramesOf gives them.
std::vector<std::int16_t> ToneFrames(double hz);

// The first frame at which `loop` starts and then repeats exactly, end to end,
// `repeats` times in `recording`; -1 if it never does.
long FindRepeatedLoop(const std::vector<std::int16_t>& recording, const std::vector<std::int16_t>& loop,
                      long repeats, long fromFrame = 0);

// Whether every frame from `fromFrame` to the end continues the loop that
// starts at `start`.
bool LoopsToEnd(const std::vector<std::int16_t>& recording, const std::vector<std::int16_t>& loop, long start);

// The loop that starts at `start`, followed either way: the first frame after
// it that does not continue it, and the earliest frame from which it holds up
// to `start`.
long LoopDepartsAfter(const std::vector<std::int16_t>& recording, const std::vector<std::int16_t>& loop, long start);
long LoopHoldsFrom(const std::vector<std::int16_t>& recording, const std::vector<std::int16_t>& loop, long start);
