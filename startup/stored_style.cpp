#include "startup/stored_style.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/number_text.h"

namespace {
// An optional sign, digits and at most one "." among them, nothing else: the
// decimal point of any locale is "." here, as in the frequency.
bool PlainDecimal(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  bool digit = false, point = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}
}  // namespace

int StoredLevel(const std::optional<std::string>& text) {
  if (!text) return kHighestLevelDb;
  if (!PlainDecimal(*text)) return kLowestLevelDb;
  // Infinite past the double range, which clamps like any level out of range.
  const double value = std::clamp(std::floor(NumericValue(*text)), -1e9, 1e9);
  return ClampLevel(static_cast<std::int64_t>(value));
}

std::string LevelSetting(int levelDb) { return std::to_string(levelDb); }

ToneStyle StyleFromSettings(const std::optional<std::string>& level, const std::optional<std::string>& channels,
                            const std::optional<std::string>& waveform) {
  ToneStyle style;
  style.levelDb = StoredLevel(level);
  style.channels = ChannelModeNamed(channels.value_or("")).value_or(style.channels);
  style.waveform = WaveformNamed(waveform.value_or("")).value_or(style.waveform);
  return style;
}
