#pragma once
// Finding a looped image, sample for sample, in a recording. Loops and
// recordings are interleaved left/right samples (tests/support/tone_frames.h).
#include <cstdint>
#include <vector>

// How many repeats of `loop` span at least `frames` frames: at least two.
long RepeatsSpanning(const std::vector<std::int16_t>& loop, long frames);
// How many must sound at the sink to count as heard: a fifth of a second at
// 44100 Hz, and at least two.
inline long RepeatsToHear(const std::vector<std::int16_t>& loop) { return RepeatsSpanning(loop, 8820); }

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

// The frame of `loop` the recording plays at `frame`, when from there it
// plays the loop on for `count` frames, wherever it entered it; -1 when it
// does not.
long LoopFrameAt(const std::vector<std::int16_t>& recording, const std::vector<std::int16_t>& loop, long frame,
                 long count);
