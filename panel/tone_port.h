#pragma once
// The calls the panel makes of the tone engine. The panel calls StopSound
// immediately before every PlayTone, and FinishSound once, as it ends.
// UseToneStyle comes before the StopSound and PlayTone that play the style.
#include <cstdint>

#include "engine/tone_style.h"

class TonePort {
 public:
  virtual ~TonePort() = default;
  virtual void StopSound() = 0;
  virtual std::int32_t PlayTone(double hz) = 0;
  virtual void FinishSound() = 0;
  // The style of every PlayTone from now on.
  virtual void UseToneStyle(const ToneStyle& style) = 0;
};

// The real engine.
class EngineTones final : public TonePort {
 public:
  void StopSound() override;
  std::int32_t PlayTone(double hz) override;
  void FinishSound() override;
  void UseToneStyle(const ToneStyle& style) override;
};
