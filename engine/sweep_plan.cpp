/*
 * Parses and writes the text form of a sweep and lists the tones of a stepped sweep. SweepNamed
 * splits "FROM:TO:SECONDS" at its first two colons, checks each part with the two helpers and the
 * range constants, and fills an otherwise default SweepPlan; SweepText writes the same form back.
 * The scale and repeat words are found by comparing against NameOf for each enumerator, so each
 * name is written in one place only.
 */
#include "engine/sweep_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/number_text.h"

namespace {
// Digits, and at most one "." among them.
bool PlainDecimal(std::string_view text) {
  bool digit = false, point = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') digit = true;
    else if (c == '.' && !point) point = true;
    else return false;
  }
  // At least one digit is required: "" and "." fail, while ".5" and "5." pass.
  return digit;
}

std::optional<std::int32_t> WholeHertz(std::string_view text) {
  // Five characters at most, so a padded "000050" fails even though its value is in range.
  if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const auto hz = static_cast<std::int32_t>(NumericValue(text));
  if (hz < 10 || hz > 32767) return std::nullopt;
  return hz;
}
}  // namespace

std::optional<SweepPlan> SweepNamed(std::string_view text) {
  const std::size_t first = text.find(':');
  // With no first colon, npos carries over into second, so one test rejects both missing colons.
  const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto from = WholeHertz(text.substr(0, first));
  const auto to = WholeHertz(text.substr(first + 1, second - first - 1));
  const std::string_view time = text.substr(second + 1);
  if (!from || !to || !PlainDecimal(time)) return std::nullopt;
  const double seconds = NumericValue(time);
  // The negated form also rejects NaN.
  if (!(seconds >= kShortestSweepSeconds && seconds <= kLongestSweepSeconds)) return std::nullopt;
  SweepPlan plan;
  plan.fromHz = *from;
  plan.toHz = *to;
  plan.seconds = seconds;
  return plan;
}

std::string SweepText(const SweepPlan& plan) {
  return std::to_string(plan.fromHz) + ":" + std::to_string(plan.toHz) + ":" + PlainNumberText(plan.seconds);
}

std::string_view NameOf(SweepScale scale) { return scale == SweepScale::Log ? "log" : "linear"; }

std::string_view NameOf(SweepRepeat repeat) {
  switch (repeat) {
    case SweepRepeat::Once: return "once";
    case SweepRepeat::Loop: return "loop";
    case SweepRepeat::UpDown: return "updown";
  }
  return {};
}

std::optional<SweepScale> SweepScaleNamed(std::string_view name) {
  for (const SweepScale scale : {SweepScale::Log, SweepScale::Linear})
    if (name == NameOf(scale)) return scale;
  return std::nullopt;
}

std::optional<SweepRepeat> SweepRepeatNamed(std::string_view name) {
  for (const SweepRepeat repeat : {SweepRepeat::Once, SweepRepeat::Loop, SweepRepeat::UpDown})
    if (name == NameOf(repeat)) return repeat;
  return std::nullopt;
}

std::optional<int> SweepStepsNamed(std::string_view text) {
  if (text.empty() || text.size() > 2 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int steps = static_cast<int>(NumericValue(text));
  if (steps > kMostStepsPerOctave) return std::nullopt;
  return steps;
}

std::vector<std::int32_t> SweepSteps(const SweepPlan& plan) {
  std::vector<std::int32_t> steps{plan.fromHz};
  // With no steps per octave or no distance to cover, the list is fromHz alone.
  if (plan.stepsPerOctave <= 0 || plan.fromHz == plan.toHz) return steps;
  const bool up = plan.toHz > plan.fromHz;
  for (int i = 1;; ++i) {
    // From 1000 to 2000 at 2 per octave: i=1 gives about 1414.2, kept as 1414; i=2 reaches 2000
    // and stops the loop; then 2000 is appended, giving {1000, 1414, 2000}.
    const double hz = plan.fromHz * std::exp2((up ? i : -i) / static_cast<double>(plan.stepsPerOctave));
    if (up ? hz >= plan.toHz : hz <= plan.toHz) break;
    const std::int32_t whole = RoundToInt32(hz);
    // Low tones at fine steps round together: 20 Hz at 96 per octave gives about 20.14 for i=1,
    // which rounds to 20 and is dropped.
    if (whole != steps.back()) steps.push_back(whole);
  }
  // The last rounded tone can already equal toHz when it lay within half a hertz below it.
  if (steps.back() != plan.toHz) steps.push_back(plan.toHz);
  return steps;
}
