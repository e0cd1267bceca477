#pragma once
// The per-user settings store: texts under an application name, a section and
// a key, kept in the INI file $XDG_CONFIG_HOME/<application>.ini, else
// $HOME/.config/<application>.ini, else under the home the password database
// gives (a folder counts when it is an absolute path other than the root).
// The file is in the form QSettings writes, so a file QSettings wrote reads
// the same here and the other way round. Sections and keys are plain names.
//
// Each read looks at the file as it is now. A missing, unreadable or garbled
// file reads as missing entries, and so does a text longer than 64 KiB.
// Saved texts are kept until FlushSettings(), which writes a new file beside
// the old one and puts it in its place only once it is whole and on disk;
// only the lines of the saved keys change. When the file cannot or may not be
// written (see ini_replacement.h) the old one stays as it was and one line on
// stderr says why.
#include <string>
#include <string_view>

std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                       std::string_view fallback);
void SaveSetting(std::string_view app, std::string_view section, std::string_view key, std::string_view value);
// Writes the saved texts; whether every file was written (nothing saved: true).
bool FlushSettings();
