#pragma once
// Where the program keeps its settings between runs (the store's application
// and section; the keys are StoredSettings' fields), and what it finds there
// when nothing was kept.
#include <string_view>

inline constexpr std::string_view kSettingsApp = "Quarvel";
inline constexpr std::string_view kSettingsSection = "Tonmesh";

inline constexpr std::string_view kDefaultPosition = "32";
inline constexpr std::string_view kDefaultFrequency = "1000";
