#pragma once
// The per-user settings store: texts under an application name, a section and
// a key, kept in the INI file $XDG_CONFIG_HOME/<application>.ini
// (~/.config/<application>.ini when the variable is unset or not an absolute
// path), in the form QSettings reads and writes, so files written by either
// read the same in both.
//
// Each read looks at the file as it is now. A missing, unreadable or garbled
// file reads as missing entries. Saved texts are kept until FlushSettings(),
// which writes a new file beside the old one and renames it over the old one
// only once it is whole and on disk; other sections and every other line of
// the file stay byte for byte. When the file cannot be written the old one
// stays as it was and one line on stderr says why.
#include <string>
#include <string_view>

std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                       std::string_view fallback);
void SaveSetting(std::string_view app, std::string_view section, std::string_view key, std::string_view value);
// Writes the saved texts; whether every file was written (nothing saved: true).
bool FlushSettings();
