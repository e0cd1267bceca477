#pragma once
// Records the panel's calls of the tone engine, in order; a sweep's position
// is what the test sets.
#include <string>
#include <vector>

#include "engine/number_text.h"
#include "panel/tone_port.h"

class RecordingTones : public TonePort {
 public:
  void StopSound() override { calls.push_back("stop"); }
  std::int32_t PlayTone(double hz) override {
    calls.push_back("play " + PlainNumberText(hz));
    return 1;
  }
  void FinishSound() override { calls.push_back("finish"); }
  void UseToneStyle(const ToneStyle& s) override {
    calls.push_back("style " + std::to_string(s.levelDb) + " dB " + std::string(NameOf(s.channels)) + " " +
                    std::string(NameOf(s.waveform)));
    style = s;
  }
  std::int32_t PlaySweep(const SweepPlan& plan) override {
    calls.push_back("sweep " + SweepText(plan) + " " + std::string(NameOf(plan.scale)) + " " +
                    std::string(NameOf(plan.repeat)));
    return 1;
  }
  std::optional<SweepNow> SweepPosition() override { return position; }
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
  }
  std::vector<std::string> calls;
  ToneStyle style;  // the last one handed over
  std::optional<SweepNow> position;
};
