#pragma once
// Where the program keeps its settings between runs, and what it finds there
// when nothing was kept: the store's application and section, its keys and
// their defaults. All values are texts.
#include <string_view>

inline constexpr std::string_view kSettingsApp = "Quarvel";
inline constexpr std::string_view kSettingsSection = "Tonmesh";

inline constexpr std::string_view kWinTopKey = "WinTop";        // pixels
inline constexpr std::string_view kWinLeftKey = "WinLeft";      // pixels
inline constexpr std::string_view kFrequencyKey = "Frequency";  // hertz
// The tone's style, in the command line's words: a whole number of dB from
// -60 to 0; quadrature, in-phase, left or right; sine, square, triangle or
// sawtooth.
inline constexpr std::string_view kLevelKey = "Level";
inline constexpr std::string_view kChannelsKey = "Channels";
inline constexpr std::string_view kWaveformKey = "Waveform";

inline constexpr std::string_view kDefaultPosition = "32";
inline constexpr std::string_view kDefaultFrequency = "1000";
inline constexpr std::string_view kDefaultLevel = "0";
inline constexpr std::string_view kDefaultChannels = "quadrature";
inline constexpr std::string_view kDefaultWaveform = "sine";
