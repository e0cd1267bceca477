#pragma once
// The byte layout of the tone's WAV image. The bytes are a file format, so
// every integer is stored little-endian whatever the host and nothing is padded.
#include <cstddef>
#include <cstdint>
#include <type_traits>

template <typename Int>
class LittleEndian {
 public:
  void Set(Int value) {
    auto bits = static_cast<std::make_unsigned_t<Int>>(value);
    for (std::size_t i = 0; i < sizeof(Int); ++i) bytes_[i] = static_cast<unsigned char>(bits >> (8 * i));
  }
  Int Get() const {
    std::make_unsigned_t<Int> bits = 0;
    for (std::size_t i = 0; i < sizeof(Int); ++i)
      bits = static_cast<std::make_unsigned_t<Int>>(bits | (std::make_unsigned_t<Int>(bytes_[i]) << (8 * i)));
    return static_cast<Int>(bits);
  }

 private:
  unsigned char bytes_[sizeof(Int)];
};

struct StereoFrame {
  LittleEndian<std::int16_t> LeftSample;   // cosine of the second frequency
  LittleEndian<std::int16_t> RightSample;  // sine of the first frequency
};

// The program's sound: 16-bit stereo. The exact loop is built at the rate the
// sink runs at, so that nothing resamples it on the way to the sound card;
// the one-period image of --one-period keeps 44100 frames/s.
inline constexpr std::int32_t kFramesPerSecond = 44100;
// The rates an image may have. A sink outside them gets the nearest, and the
// server resamples.
inline constexpr std::int32_t kLowestFramesPerSecond = 8000;
inline constexpr std::int32_t kHighestFramesPerSecond = 192000;
inline constexpr std::int32_t kChannels = 2;
inline constexpr int kBitsPerSample = 16;
inline constexpr int kBytesPerFrame = kChannels * kBitsPerSample / 8;

// An image holds at most this many frames: the longest noise loop, four
// seconds at the highest rate (3 MB); a tone's exact loop is one second at
// most. The pages past the loop built are never touched.
inline constexpr int kWaveCapacityFrames = 4 * kHighestFramesPerSecond;
inline constexpr int kWaveHeaderBytes = 44;

// A RIFF/WAVE PCM header followed by room for kWaveCapacityFrames frames. Only
// the first 44 + DataSize bytes are the current image; later frames keep what
// an earlier build left there.
struct WaveRecord {
  char RiffTag[4];
  LittleEndian<std::int32_t> RiffSize;
  char WaveTag[4];
  char FmtTag[4];
  LittleEndian<std::int32_t> FmtSize;
  LittleEndian<std::int16_t> FormatTag;
  LittleEndian<std::int16_t> Channels;
  LittleEndian<std::int32_t> SampleRate;
  LittleEndian<std::int32_t> ByteRate;
  LittleEndian<std::int16_t> BlockAlign;
  LittleEndian<std::int16_t> BitsPerSample;
  char DataTag[4];
  LittleEndian<std::int32_t> DataSize;
  StereoFrame Frames[kWaveCapacityFrames];  // frame i of the format is Frames[i - 1]
};

static_assert(sizeof(StereoFrame) == kBytesPerFrame);
static_assert(offsetof(WaveRecord, RiffSize) == 4);
static_assert(offsetof(WaveRecord, WaveTag) == 8);
static_assert(offsetof(WaveRecord, FmtTag) == 12);
static_assert(offsetof(WaveRecord, FmtSize) == 16);
static_assert(offsetof(WaveRecord, FormatTag) == 20);
static_assert(offsetof(WaveRecord, Channels) == 22);
static_assert(offsetof(WaveRecord, SampleRate) == 24);
static_assert(offsetof(WaveRecord, ByteRate) == 28);
static_assert(offsetof(WaveRecord, BlockAlign) == 32);
static_assert(offsetof(WaveRecord, BitsPerSample) == 34);
static_assert(offsetof(WaveRecord, DataTag) == 36);
static_assert(offsetof(WaveRecord, DataSize) == 40);
static_assert(offsetof(WaveRecord, Frames) == kWaveHeaderBytes);
static_assert(sizeof(WaveRecord) == kWaveHeaderBytes + kBytesPerFrame * kWaveCapacityFrames);
