#include "platform/sound/loop_image.h"

#include <cstring>

namespace {
std::uint32_t U32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
}  // namespace

bool ReadLoopImage(const void* wav, LoopImage& out) {
  out.sweep.reset();
  const auto* h = static_cast<const unsigned char*>(wav);
  if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0 ||
      std::memcmp(h + 12, "fmt ", 4) != 0 || U32(h + 16) != 16 || std::memcmp(h + 36, "data", 4) != 0)
    return false;
  const std::uint32_t rate = U32(h + 24);
  if (U16(h + 20) != 1 || U16(h + 22) != kChannels || rate < kLowestFramesPerSecond || rate > kHighestFramesPerSecond ||
      U16(h + 32) != kBytesPerFrame || U16(h + 34) != kBitsPerSample)
    return false;
  const std::uint32_t dataSize = U32(h + 40);
  if (dataSize % kBytesPerFrame != 0) return false;
  const std::uint32_t frames = dataSize / kBytesPerFrame;
  if (frames < 2 || frames > kWaveCapacityFrames) return false;

  const unsigned char* data = h + kWaveHeaderBytes;
  for (std::uint32_t i = 0; i < kChannels * frames; ++i)
    out.samples[i] = static_cast<std::int16_t>(U16(data + 2 * i));
  out.frames = static_cast<std::int32_t>(frames);
  out.rate = static_cast<std::int32_t>(rate);
  out.periods = PeriodsIn(out.samples, out.frames);
  return true;
}

namespace {
// How often a channel of the loop, read `laps` times round with every other
// frame's sign turned when `turned`, changes sign; -1 when it is silent.
// Rounding to 0 near a crossing neither adds one nor hides it.
std::int64_t SignChanges(const std::int16_t* samples, std::int32_t frames, int channel, int laps, bool turned) {
  const auto sign = [&](std::int64_t i) {
    const int x = samples[2 * (i % frames) + channel];
    const int s = x > 0 ? 1 : x < 0 ? -1 : 0;
    return turned && i % 2 == 1 ? -s : s;
  };
  // The sign the read comes round to, so that the first frame's counts.
  int last = 0;
  for (std::int64_t i = std::int64_t{laps} * frames - 1; i >= 0 && last == 0; --i) last = sign(i);
  if (last == 0) return -1;
  // Lap by lap rather than through sign(): a noise loop holds millions of
  // frames, and a division for each would be most of what its hand-over costs.
  std::int64_t changes = 0;
  for (int lap = 0; lap < laps; ++lap) {
    const bool oddStart = turned && (std::int64_t{lap} * frames) % 2 == 1;
    for (std::int32_t k = 0; k < frames; ++k) {
      const int x = samples[2 * k + channel];
      int s = x > 0 ? 1 : x < 0 ? -1 : 0;
      if (turned && (k % 2 == 1) != oddStart) s = -s;
      if (s != 0 && s != last) ++changes;
      if (s != 0) last = s;
    }
  }
  return changes;
}
}  // namespace

// A tone crosses zero twice a period. Below a quarter of the rate its
// samples show every crossing. Nearer half the rate a quiet tone's samples
// can round to 0 across two crossings, so there the periods are counted on
// the tone with every other frame turned, which sounds at half the rate
// less the tone and crosses zero slowly (over two laps, which hold whole
// periods of it).
std::int32_t PeriodsIn(const std::int16_t* samples, std::int32_t frames) {
  const int channel = SignChanges(samples, frames, 1, 1, false) >= 0 ? 1 : 0;
  const std::int64_t direct = SignChanges(samples, frames, channel, 1, false);
  if (direct < 0 || direct % 2 != 0) return 0;
  std::int64_t periods = direct / 2;
  if (4 * periods >= frames) {
    const std::int64_t turned = SignChanges(samples, frames, channel, 2, true);
    if (turned % 2 != 0 || (frames - turned / 2) % 2 != 0) return 0;
    periods = (frames - turned / 2) / 2;
  }
  return periods >= 1 && 2 * periods < frames ? static_cast<std::int32_t>(periods) : 0;
}

namespace {
const LoopImage* const silence = new LoopImage;
}  // namespace

const LoopImage& Silence() { return *silence; }
