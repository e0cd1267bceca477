/*
 * Turns the engine's WAV images into interleaved left/right samples. ToneImage builds the
 * one-period sine with hz on both channels, ExactToneFrames builds the exact loop at a given rate,
 * and both are read out through FramesOf.
 */
#include "tests/support/tone_frames.h"

#include <memory>

#include "engine/exact_wave.h"
#include "engine/sine_wave.h"

std::vector<std::int16_t> FramesOf(const WaveRecord& image) {
  std::vector<std::int16_t> out;
  // The frame count comes from the header's data size, not the array's capacity, so only written
  // frames are read; a data size of 0 gives an empty vector.
  const int frames = image.DataSize.Get() / kBytesPerFrame;
  for (int i = 0; i < frames; ++i) {
    out.push_back(image.Frames[i].LeftSample.Get());
    out.push_back(image.Frames[i].RightSample.Get());
  }
  return out;
}

WaveRecord ToneImage(double hz) {
  WaveRecord image{};
  BuildSineWave(image, hz, hz);
  return image;
}

std::vector<std::int16_t> ToneFrames(double hz) { return FramesOf(ToneImage(hz)); }

std::vector<std::int16_t> ExactToneFrames(std::int32_t hz, std::int32_t rate) {
  const auto image = std::make_unique<WaveRecord>();
  BuildExactWave(*image, rate, hz, hz);
  return FramesOf(*image);
}
