// BuildSineWave for any frequencies: the image stays within its capacity, its
// header agrees with its frames, and it holds the two waves.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/sine_wave.h"
#include "engine/wave_image.h"
#include "tests/fuzz/wave_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Input: firstHz (8 bytes), secondHz (8 bytes), the byte the image is filled with.
  unsigned char input[17] = {};
  if (size != 0) std::memcpy(input, data, size < sizeof input ? size : sizeof input);
  double firstHz;
  double secondHz;
  std::memcpy(&firstHz, input, 8);
  std::memcpy(&secondHz, input + 8, 8);

  // The caller promises a frequency above zero.
  if (!(firstHz > 0)) return 0;

  static WaveRecord image;
  static WaveRecord before;
  std::memset(&image, input[16], sizeof image);
  std::memcpy(&before, &image, sizeof image);

  BuildSineWave(image, firstHz, secondHz);
  CheckBuiltImage(image, before, firstHz, secondHz);
  return 0;
}
