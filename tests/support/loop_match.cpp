/*
 * Compares a recording with a loop frame by frame, where a frame is one left/right pair of 16-bit
 * samples. Continues is the one comparison the others build on: it checks a run of frames against
 * the loop entered at some phase, wrapping modulo the loop's length. The other functions use it to
 * scan forward for a start, check a start through to the end, grow a run forward or back, or try
 * every phase in turn.
 */
#include "tests/support/loop_match.h"

#include <algorithm>

namespace {
// Whether the `count` frames from `frame` play `loop` from `phase` on.
bool Continues(const std::vector<std::int16_t>& rec, const std::vector<std::int16_t>& loop, long frame, long count,
               long phase) {
  // Loop frame phase + k wraps with % n, so a count longer than the loop checks it repeating; with
  // n = 3 and phase 2, k = 2 reads loop frame 1.
  const long n = static_cast<long>(loop.size() / 2);
  for (long k = 0; k < count; ++k)
    for (int ch = 0; ch < 2; ++ch)
      if (rec[2 * (frame + k) + ch] != loop[2 * ((phase + k) % n) + ch]) return false;
  return true;
}

bool Matches(const std::vector<std::int16_t>& rec, const std::vector<std::int16_t>& loop, long frame, long count) {
  return Continues(rec, loop, frame, count, 0);
}
}  // namespace

long RepeatsSpanning(const std::vector<std::int16_t>& loop, long frames) {
  const long n = std::max(1L, static_cast<long>(loop.size() / 2));
  // Ceiling division: a 100-frame loop over 250 frames needs (250 + 99) / 100 = 3 repeats, and
  // over 150 frames the floor of two gives 2; max(1, ...) keeps an empty loop from dividing by
  // zero.
  return std::max(2L, (frames + n - 1) / n);
}

long FindRepeatedLoop(const std::vector<std::int16_t>& recording, const std::vector<std::int16_t>& loop,
                      long repeats, long fromFrame) {
  const long n = static_cast<long>(loop.size() / 2);
  const long total = static_cast<long>(recording.size() / 2);
  for (long f = std::max(0L, fromFrame); f + n * repeats <= total; ++f)
    if (Matches(recording, loop, f, n * repeats)) return f;
  return -1;
}

bool LoopsToEnd(const std::vector<std::int16_t>& recording, const std::vector<std::int16_t>& loop, long start) {
  const long total = static_cast<long>(recording.size() / 2);
  return start >= 0 && Matches(recording, loop, start, total - start);
}

long LoopDepartsAfter(const std::vector<std::int16_t>& recording, const std::vector<std::int16_t>& loop, long start) {
  const long n = static_cast<long>(loop.size() / 2), total = static_cast<long>(recording.size() / 2);
  long f = start;
  while (f < total && Continues(recording, loop, f, 1, (f - start) % n)) ++f;
  return f;
}

long LoopHoldsFrom(const std::vector<std::int16_t>& recording, const std::vector<std::int16_t>& loop, long start,
                   long notBefore) {
  const long n = static_cast<long>(loop.size() / 2);
  long f = start;
  while (f > std::max(0L, notBefore) && Continues(recording, loop, f - 1, 1, ((f - 1 - start) % n + n) % n)) --f;
  return f;
}

long LoopFrameAt(const std::vector<std::int16_t>& recording, const std::vector<std::int16_t>& loop, long frame,
                 long count) {
  const long n = static_cast<long>(loop.size() / 2);
  if (frame < 0 || count <= 0 || frame + count > static_cast<long>(recording.size() / 2)) return -1;
  for (long phase = 0; phase < n; ++phase)
    if (Continues(recording, loop, frame, count, phase)) return phase;
  return -1;
}
