#pragma once
// What a sweep is asked to do: from one frequency to another over a time,
// on a log or linear scale, once, repeating or up and down, continuous or in
// steps; and its words on the command line and in the settings file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class SweepScale { Log, Linear };
enum class SweepRepeat { Once, Loop, UpDown };

inline constexpr double kShortestSweepSeconds = 0.1;
inline constexpr double kLongestSweepSeconds = 600;
inline constexpr int kMostStepsPerOctave = 96;

struct SweepPlan {
  std::int32_t fromHz = 20;
  std::int32_t toHz = 20000;
  double seconds = 10;  // one part: from fromHz to toHz
  SweepScale scale = SweepScale::Log;
  SweepRepeat repeat = SweepRepeat::Once;
  int stepsPerOctave = 0;  // 0: continuous; else exact tones held in turn
  friend bool operator==(const SweepPlan&, const SweepPlan&) = default;
};

// "FROM:TO:SECONDS": whole hertz from 10 to 32767 each, and seconds from 0.1
// to 600 as a plain decimal ("10", "0.5"); the plan's other choices stay the
// default. Nothing for any other text.
std::optional<SweepPlan> SweepNamed(std::string_view text);
// The same text for a plan ("20:20000:10").
std::string SweepText(const SweepPlan& plan);

// log, linear; once, loop, updown; steps per octave 0 to kMostStepsPerOctave.
std::string_view NameOf(SweepScale scale);
std::string_view NameOf(SweepRepeat repeat);
std::optional<SweepScale> SweepScaleNamed(std::string_view name);
std::optional<SweepRepeat> SweepRepeatNamed(std::string_view name);
std::optional<int> SweepStepsNamed(std::string_view text);

// A stepped sweep's tones from fromHz towards toHz, one part: fromHz times
// 2^(i / stepsPerOctave), each to the nearest whole hertz, then toHz itself;
// a tone the same as the one before it is left out. Each is held for
// seconds / the count.
std::vector<std::int32_t> SweepSteps(const SweepPlan& plan);
