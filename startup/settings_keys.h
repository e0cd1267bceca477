#pragma once
// Where the program keeps its settings between runs, and what it finds there
// when nothing was kept: the store's application and section, its three keys
// and their defaults. All values are texts.
#include <string_view>

inline constexpr std::string_view kSettingsApp = "Quarvel";
inline constexpr std::string_view kSettingsSection = "Tonmesh";

inline constexpr std::string_view kWinTopKey = "WinTop";        // pixels
inline constexpr std::string_view kWinLeftKey = "WinLeft";      // pixels
inline constexpr std::string_view kFrequencyKey = "Frequency";  // hertz

inline constexpr std::string_view kDefaultPosition = "32";
inline constexpr std::string_view kDefaultFrequency = "1000";
