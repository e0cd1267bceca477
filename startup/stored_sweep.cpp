/*
 * Builds the last sweep from its four stored texts; a key present but empty still counts as
 * present. A garbled span falls back to SweepPlan{}, while a scale, repeat or steps text that
 * parses still replaces its field, and one that does not keeps the field the span gave.
 */
#include "startup/stored_sweep.h"

std::optional<SweepPlan> SweepFromSettings(const std::optional<std::string>& span,
                                           const std::optional<std::string>& scale,
                                           const std::optional<std::string>& repeat,
                                           const std::optional<std::string>& steps) {
  if (!span && !scale && !repeat && !steps) return std::nullopt;
  SweepPlan plan = SweepNamed(span.value_or("")).value_or(SweepPlan{});
  plan.scale = SweepScaleNamed(scale.value_or("")).value_or(plan.scale);
  plan.repeat = SweepRepeatNamed(repeat.value_or("")).value_or(plan.repeat);
  plan.stepsPerOctave = SweepStepsNamed(steps.value_or("")).value_or(plan.stepsPerOctave);
  return plan;
}
