// PlayTone for any frequencies and either loop: a frequency that is not
// positive and finite builds and plays nothing; any other builds exactly the
// chosen builder's image (BuildExactWave of the nearest whole frequencies, or
// BuildSineWave) into WaveImage and hands that to the sound service once.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/exact_wave.h"
#include "engine/number_text.h"
#include "engine/sine_wave.h"
#include "engine/sound_service.h"
#include "engine/tone.h"
#include "engine/wave_image.h"
#include "tests/fuzz/wave_checks.h"
#include "tests/support/recording_sound_service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Input: firstHz (8 bytes), secondHz (8 bytes), options (second given,
  // service there, one-period loop, two bits of the sink's rate), the byte WaveImage starts filled with,
  // the service's answer (4 bytes).
  unsigned char input[22] = {};
  if (size != 0) std::memcpy(input, data, size < sizeof input ? size : sizeof input);
  double firstHz;
  double secondHz;
  std::int32_t answer;
  std::memcpy(&firstHz, input, 8);
  std::memcpy(&secondHz, input + 8, 8);
  const bool secondGiven = (input[16] & 1) == 0;
  const bool serviceThere = (input[16] & 2) == 0;
  const bool onePeriod = (input[16] & 4) != 0;
  UseLoopShape(onePeriod ? LoopShape::OnePeriod : LoopShape::Exact);
  std::memcpy(&answer, input + 18, 4);

  // The audio side is not what is fuzzed here: the calls are recorded.
  static RecordingSoundService service;
  service = RecordingSoundService();
  service.answer = answer;
  // The sink's rate: not yet known, or one of the common ones.
  constexpr std::int32_t kSinkRates[] = {0, 44100, 48000, 96000};
  service.sinkRate = kSinkRates[(input[16] >> 3) & 3];
  UseSoundService(serviceThere ? &service : nullptr);

  static WaveRecord before;
  std::memset(&WaveImage, input[17], sizeof WaveImage);
  std::memcpy(&before, &WaveImage, sizeof WaveImage);

  const std::int32_t result = secondGiven ? PlayTone(firstHz, secondHz) : PlayTone(firstHz);

  if (!(firstHz > 0) || !std::isfinite(firstHz)) {
    FUZZ_CHECK(result == 0, "PlayTone(%.17g) gave %d", firstHz, result);
    FUZZ_CHECK(service.calls.empty(), "PlayTone(%.17g) called the service %zu times", firstHz, service.calls.size());
    FUZZ_CHECK(std::memcmp(&WaveImage, &before, sizeof WaveImage) == 0, "PlayTone(%.17g) changed WaveImage",
               firstHz);
    return 0;
  }

  const double builtSecond = secondGiven && secondHz != -1 ? secondHz : firstHz;
  static WaveRecord expected;
  std::memcpy(&expected, &before, sizeof before);
  if (onePeriod) {
    BuildSineWave(expected, firstHz, builtSecond);
    CheckBuiltImage(WaveImage, before, firstHz, builtSecond);
  } else {
    const std::int32_t rate = serviceThere && service.sinkRate != 0 ? service.sinkRate : kUsualSinkRate;
    FUZZ_CHECK(ToneRate() == rate, "built at %d frames/s for a sink at %d", ToneRate(), service.sinkRate);
    BuildExactWave(expected, rate, RoundToInt32(firstHz), RoundToInt32(builtSecond));
    CheckExactImage(WaveImage, before, RoundToInt32(firstHz), RoundToInt32(builtSecond));
  }
  FUZZ_CHECK(std::memcmp(&WaveImage, &expected, sizeof WaveImage) == 0,
             "PlayTone(%.17g, %.17g) built another image than its builder", firstHz, secondHz);

  if (serviceThere) {
    FUZZ_CHECK(service.calls.size() == 1, "%zu calls", service.calls.size());
    FUZZ_CHECK(service.calls[0].sound == &WaveImage, "the service got another image");
    FUZZ_CHECK(service.calls[0].flags == (SND_ASYNC | SND_LOOP | SND_MEMORY), "flags %u", service.calls[0].flags);
    FUZZ_CHECK(result == answer, "PlayTone gave %d, the service answered %d", result, answer);
  } else {
    FUZZ_CHECK(result == 0, "PlayTone without a service gave %d", result);
  }
  return 0;
}
