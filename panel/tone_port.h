#pragma once
// The calls the panel makes of the tone engine. The panel calls StopSound
// immediately before every PlayTone, and FinishSound once, as it ends.
// UseToneStyle comes before the StopSound and PlayTone that play the style.
// A continuous sweep is StopSound and PlaySweep, followed by SweepPosition.
#include <cstdint>
#include <optional>

#include "engine/sweep_plan.h"
#include "engine/tone.h"
#include "engine/tone_style.h"

class TonePort {
 public:
  virtual ~TonePort() = default;
  virtual void StopSound() = 0;
  virtual std::int32_t PlayTone(double hz) = 0;
  virtual void FinishSound() = 0;
  // The style of every PlayTone from now on.
  virtual void UseToneStyle(const ToneStyle& style) = 0;
  virtual std::int32_t PlaySweep(const SweepPlan& plan) = 0;
  // Where the sweep has got to at the sound card; nothing until it is heard.
  virtual std::optional<SweepNow> SweepPosition() = 0;
};

// The real engine.
class EngineTones final : public TonePort {
 public:
  void StopSound() override;
  std::int32_t PlayTone(double hz) override;
  void FinishSound() override;
  void UseToneStyle(const ToneStyle& style) override;
  std::int32_t PlaySweep(const SweepPlan& plan) override;
  std::optional<SweepNow> SweepPosition() override;
};
