// The recording checks' one allowance: a whole graph cycle that PipeWire
// mixed without us is filled in, and nothing else is.
#include "tests/support/loop_match.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Samples = std::vector<std::int16_t>;

Samples Repeat(const Samples& loop, long frames, long fromPhase = 0) {
  const long n = static_cast<long>(loop.size() / 2);
  Samples out;
  for (long f = 0; f < frames; ++f) {
    out.push_back(loop[2 * ((fromPhase + f) % n)]);
    out.push_back(loop[2 * ((fromPhase + f) % n) + 1]);
  }
  return out;
}

Samples Zeros(long frames) { return Samples(static_cast<std::size_t>(2 * frames), 0); }

Samples Join(Samples a, const Samples& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr long kCycle = 256;

struct Case {
  const char* name;
  Samples recording;
  int filled;           // gaps it must fill
  Samples afterwards;   // the recording once filled
};

TEST(FillGraphGaps, FillsOnlyWholeCyclesAfterWhichTheLoopKeepsItsPhase) {
  const Samples tone = ToneFrames(1000), other = ToneFrames(500);
  const long n = static_cast<long>(tone.size() / 2);
  const Samples whole = Repeat(tone, 3000);
  auto withHole = [&](long at, long length) {  // the data under the hole was used up
    Samples s = whole;
    std::fill(s.begin() + 2 * at, s.begin() + 2 * (at + length), 0);
    return s;
  };
  // The loop stops, silence, and it goes on where it stopped: late, not lost.
  const Samples late = Join(Join(Repeat(tone, 800), Zeros(kCycle)), Repeat(tone, 2200, 800 % n));
  // One sound, a cycle of silence, another: a cut, not a gap in one loop.
  const Samples cut = Join(Join(Repeat(tone, 800), Zeros(kCycle)), Repeat(other, 1000));
  const Case cases[] = {
      {"one cycle", withHole(800, kCycle), 1, whole},
      {"two cycles", withHole(800, 2 * kCycle), 1, whole},
      {"less than a cycle", withHole(800, 200), 0, withHole(800, 200)},
      {"the loop resumes late", late, 0, late},
      {"silence between two sounds", cut, 0, cut},
      {"silence before the sound starts", Join(Zeros(kCycle), whole), 0, Join(Zeros(kCycle), whole)},
  };
  for (const Case& c : cases) {
    Samples rec = c.recording;
    EXPECT_EQ(FillGraphGaps(rec, {other, tone}, kCycle), c.filled) << c.name;
    EXPECT_EQ(rec, c.afterwards) << c.name;
  }
  Samples twice = withHole(800, kCycle);
  std::fill(twice.begin() + 2 * 1900, twice.begin() + 2 * (1900 + kCycle), 0);
  EXPECT_EQ(FillGraphGaps(twice, {tone}, kCycle), 2);
  EXPECT_EQ(twice, whole);
}

}  // namespace
