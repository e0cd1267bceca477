#pragma once
// The tone's style as the settings file keeps it: three texts in the command
// line's words. Each one missing or garbled reads as its default; a level
// out of range reads as the nearest level in range, and one between two
// whole decibels as the quieter.
#include <string>
#include <string_view>

#include "engine/tone_style.h"

ToneStyle StyleFromSettings(std::string_view level, std::string_view channels, std::string_view waveform);
int StoredLevel(std::string_view text);
std::string LevelSetting(int levelDb);
