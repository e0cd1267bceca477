#pragma once
// Finding a looped image, sample for sample, in a recording. Loops and
// recordings are interleaved left/right samples (tests/support/tone_frames.h).
#include <cstdint>
#include <vector>

// The first frame from `fromFrame` on at which `loop` starts and then repeats
// exactly, end to end, `repeats` times in `recording`; -1 if it never does.
long FindRepeatedLoop(const std::vector<std::int16_t>& recording, const std::vector<std::int16_t>& loop,
                      long repeats, long fromFrame = 0);

// Whether every frame from `start` to the end continues the loop that
// starts there.
bool LoopsToEnd(const std::vector<std::int16_t>& recording, const std::vector<std::int16_t>& loop, long start);

// The loop that starts at `start`, followed either way: the first frame after
// it that does not continue it, and the earliest frame, not before
// `notBefore`, from which it holds up to `start`.
long LoopDepartsAfter(const std::vector<std::int16_t>& recording, const std::vector<std::int16_t>& loop, long start);
long LoopHoldsFrom(const std::vector<std::int16_t>& recording, const std::vector<std::int16_t>& loop, long start,
                   long notBefore = 0);
