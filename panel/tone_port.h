#pragma once
// The calls the panel makes of the tone engine. The panel calls StopSound
// immediately before every PlayTone, and FinishSound once, as it ends.
#include <cstdint>

class TonePort {
 public:
  virtual ~TonePort() = default;
  virtual void StopSound() = 0;
  virtual std::int32_t PlayTone(double hz) = 0;
  virtual void FinishSound() = 0;
};

// The real engine.
class EngineTones final : public TonePort {
 public:
  void StopSound() override;
  std::int32_t PlayTone(double hz) override;
  void FinishSound() override;
};
