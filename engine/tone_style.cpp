/*
 * Maps channel modes and waveforms to and from their words, parses and clamps levels, and turns a
 * level into an amplitude factor. The name tables are indexed by enum value, while lookup and
 * stepping pair them with kChannelModes and kWaveforms by position, so both orders must match the
 * enums. Named and Step are templates shared by the two kinds.
 */
#include "engine/tone_style.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {
constexpr std::array<std::string_view, 4> kChannelNames = {"quadrature", "in-phase", "left", "right"};
constexpr std::array<std::string_view, 7> kWaveformNames = {"sine",     "square", "triangle", "sawtooth",
                                                           "white",    "pink",   "band"};

template <typename Choice, std::size_t kCount>
std::optional<Choice> Named(std::string_view name, const std::array<std::string_view, kCount>& names,
                            const std::array<Choice, kCount>& choices) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return choices[i];
  return std::nullopt;
}

template <typename Choice, std::size_t kCount>
Choice Step(Choice choice, int step, const std::array<Choice, kCount>& choices) {
  const auto count = static_cast<int>(choices.size());
  const int at = static_cast<int>(std::find(choices.begin(), choices.end(), choice) - choices.begin());
  // The double modulo keeps a negative step in range: from Sine (0) by -1, (0 - 1) % 7 is -1, and
  // adding 7 gives 6, Band.
  return choices[static_cast<std::size_t>(((at + step) % count + count) % count)];
}
}  // namespace

std::string_view NameOf(ChannelMode mode) { return kChannelNames[static_cast<std::size_t>(mode)]; }
std::string_view NameOf(Waveform waveform) { return kWaveformNames[static_cast<std::size_t>(waveform)]; }

std::optional<ChannelMode> ChannelModeNamed(std::string_view name) { return Named(name, kChannelNames, kChannelModes); }
std::optional<Waveform> WaveformNamed(std::string_view name) { return Named(name, kWaveformNames, kWaveforms); }

std::optional<int> LevelNamed(std::string_view text) {
  // Only a signed number or a bare "0" is taken, so "20" is refused while "-20", "+0" and "-0"
  // pass.
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    // At most three digits: any longer text is out of range anyway.
    if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    int value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    if (negative) value = -value;
    // "-061" becomes -61, below kLowestLevelDb, and is refused.
    if (value < kLowestLevelDb || value > kHighestLevelDb) return std::nullopt;
    return value;
  }
  if (text == "0") return 0;
  return std::nullopt;
}

int ClampLevel(std::int64_t levelDb) {
  // The 64-bit argument lets a level plus a step be clamped before it is narrowed to int.
  return static_cast<int>(std::clamp<std::int64_t>(levelDb, kLowestLevelDb, kHighestLevelDb));
}

// -20 dB gives 0.1 and -60 dB gives 0.001.
double LevelGain(int levelDb) { return levelDb == 0 ? 1.0 : std::pow(10.0, levelDb / 20.0); }

ChannelMode StepChannelMode(ChannelMode mode, int step) { return Step(mode, step, kChannelModes); }
Waveform StepWaveform(Waveform waveform, int step) { return Step(waveform, step, kWaveforms); }
