#pragma once
// The tone's style as the settings file keeps it: three texts in the command
// line's words. A missing one reads as its default, and so do garbled
// channels or a garbled waveform. A level that is there but cannot be read
// reads as the quietest, never louder than the user may have left it; one out
// of range reads as the nearest level in range, and one between two whole
// decibels as the quieter.
#include <optional>
#include <string>
#include <string_view>

#include "engine/tone_style.h"

ToneStyle StyleFromSettings(const std::optional<std::string>& level, const std::optional<std::string>& channels,
                            const std::optional<std::string>& waveform);
int StoredLevel(const std::optional<std::string>& text);
std::string LevelSetting(int levelDb);
