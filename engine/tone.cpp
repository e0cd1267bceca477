#include "engine/tone.h"

#include <cmath>

#include "engine/exact_wave.h"
#include "engine/number_text.h"
#include "engine/sine_wave.h"

WaveRecord WaveImage{};

namespace {
SoundService* activeService = nullptr;
LoopShape loopShape = LoopShape::Exact;
}  // namespace

void UseLoopShape(LoopShape shape) { loopShape = shape; }

void UseSoundService(SoundService* service) { activeService = service; }

std::int32_t PlayWave(const WaveRecord& image, std::uint32_t flags) {
  if (activeService == nullptr) return 0;
  return activeService->PlaySound(&image, flags | SND_MEMORY);
}

void StopSound() {
  if (activeService != nullptr) activeService->PlaySound(nullptr, SND_ASYNC);
}

void FinishSound() {
  if (activeService != nullptr) activeService->Finish();
}

std::int32_t PlayTone(double firstHz, double secondHz) {
  // An empty frequency box reads as 0, which has no period to build.
  if (!(firstHz > 0) || !std::isfinite(firstHz)) return 0;
  if (secondHz == -1) secondHz = firstHz;
  if (loopShape == LoopShape::OnePeriod)
    BuildSineWave(WaveImage, firstHz, secondHz);
  else
    BuildExactWave(WaveImage, RoundToInt32(firstHz), RoundToInt32(secondHz));
  return PlayWave(WaveImage, SND_ASYNC | SND_LOOP);
}
