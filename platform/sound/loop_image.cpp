#include "platform/sound/loop_image.h"

#include <cstring>

namespace {
std::uint32_t U32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
}  // namespace

bool ReadLoopImage(const void* wav, LoopImage& out) {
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
  return true;
}
