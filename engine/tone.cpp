#include "engine/tone.h"

#include <algorithm>
#include <cmath>

#include "engine/exact_wave.h"
#include "engine/number_text.h"
#include "engine/sine_wave.h"

WaveRecord WaveImage{};

namespace {
SoundService* activeService = nullptr;
LoopShape loopShape = LoopShape::Exact;
ToneStyle toneStyle;

// The tone last asked for and not stopped since, so that it can be built
// again when the sink's rate changes.
struct WantedTone {
  bool sounding = false;
  double firstHz = 0;
  double secondHz = 0;
} wanted;
// The sweep last started and not stopped since.
std::optional<SweepWave> sweeping;

// Event thread, called by the sound service when the sink's rate changed.
// A sweep starts again from its beginning at the new rate.
void BuildAgainAtSinkRate() {
  if (sweeping) {
    if (sweeping->Rate() == ToneRate()) return;
    const SweepPlan plan = sweeping->Plan();
    StopSound();
    PlaySweep(plan);
    return;
  }
  if (!wanted.sounding || loopShape != LoopShape::Exact) return;
  if (WaveImage.SampleRate.Get() == ToneRate()) return;
  const WantedTone tone = wanted;
  StopSound();
  PlayTone(tone.firstHz, tone.secondHz);
}

// Only the exact loop follows the sink; the one-period image keeps its rate.
void Follow() {
  if (activeService != nullptr) activeService->FollowSinkRate(loopShape == LoopShape::Exact ? BuildAgainAtSinkRate : nullptr);
}
}  // namespace

void UseLoopShape(LoopShape shape) {
  loopShape = shape;
  Follow();
}

void UseToneStyle(const ToneStyle& style) { toneStyle = style; }
const ToneStyle& CurrentToneStyle() { return toneStyle; }

void UseSoundService(SoundService* service) {
  activeService = service;
  wanted.sounding = false;
  Follow();
}

std::int32_t ToneRate() {
  const std::int32_t rate = activeService != nullptr ? activeService->SinkRate() : 0;
  if (rate == 0) return kUsualSinkRate;
  return std::clamp(rate, kLowestFramesPerSecond, kHighestFramesPerSecond);
}

std::int32_t PlayWave(const WaveRecord& image, std::uint32_t flags) {
  if (activeService == nullptr) return 0;
  return activeService->PlaySound(&image, flags | SND_MEMORY);
}

void StopSound() {
  wanted.sounding = false;
  sweeping.reset();
  if (activeService != nullptr) activeService->PlaySound(nullptr, SND_ASYNC);
}

void FinishSound() {
  wanted.sounding = false;
  sweeping.reset();
  if (activeService != nullptr) activeService->Finish();
}

std::int32_t PlayTone(double firstHz, double secondHz) {
  // An empty frequency box reads as 0, which has no period to build.
  if (!(firstHz > 0) || !std::isfinite(firstHz)) return 0;
  if (secondHz == -1) secondHz = firstHz;
  wanted = {true, firstHz, secondHz};
  sweeping.reset();
  if (loopShape == LoopShape::OnePeriod) {
    BuildSineWave(WaveImage, firstHz, secondHz, toneStyle);
  } else {
    // Before the sink's rate is known the image is built at a guess, and
    // built again once the service has learnt it.
    if (activeService != nullptr && activeService->SinkRate() == 0) activeService->LearnSinkRate();
    BuildExactWave(WaveImage, ToneRate(), RoundToInt32(firstHz), RoundToInt32(secondHz), toneStyle);
  }
  return PlayWave(WaveImage, SND_ASYNC | SND_LOOP);
}

std::int32_t PlaySweep(const SweepPlan& plan) {
  if (activeService == nullptr) return 0;
  if (activeService->SinkRate() == 0) activeService->LearnSinkRate();
  wanted.sounding = false;
  sweeping.emplace(plan, ToneRate(), toneStyle);
  return activeService->PlaySweep(*sweeping);
}

std::optional<SweepNow> SweepPosition() {
  if (!sweeping || activeService == nullptr) return std::nullopt;
  const std::int64_t played = activeService->SweepFramesPlayed();
  if (played < 0) return std::nullopt;
  return SweepNow{sweeping->FrequencyAt(played), sweeping->Ended(played)};
}
