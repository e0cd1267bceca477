#pragma once
// The per-user settings store: texts under an application name, a section and
// a key, kept in the INI file $XDG_CONFIG_HOME/<application>.ini
// (~/.config/<application>.ini when the variable is unset).
//
// A missing, unreadable or garbled file reads as missing entries. Writes are
// kept until Flush(), which replaces the file atomically (a temporary file,
// then a rename), so a crash during a write leaves the old file whole. A store
// that cannot be written is ignored.
#include <string>
#include <string_view>

std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                       std::string_view fallback);
void SaveSetting(std::string_view app, std::string_view section, std::string_view key, std::string_view value);
void FlushSettings();
