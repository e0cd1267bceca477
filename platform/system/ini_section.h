#pragma once
// One section of an INI file in the form QSettings writes it: a header
// "[name]" and lines "key=value". The file is read line by line, each line
// ending at its end of line whatever it holds (an open quote, a backslash),
// so no other section is ever read as ours or rewritten; memory stays small
// whatever the file's size.
#include <map>
#include <optional>
#include <string>
#include <string_view>

class IniReplacement;

// The text of `key` in `section` of the file at `path`, the last one when it
// comes more than once. Nothing when the file holds none, cannot be read to
// its end, or its last line of `key` is longer than any this store writes.
std::optional<std::string> ReadIniValue(const std::string& path, std::string_view section, std::string_view key);

// Writes to `out` its old file with `values` (key, text) set in `section`:
// each line of such a key, in every appearance of the section, becomes
// "key=value" and keeps its own end of line; a key found nowhere follows the
// last line of the section's first appearance, and a section found nowhere
// ends the file. Every other byte stays as it was.
void WriteIniSection(std::string_view section, const std::map<std::string, std::string>& values,
                     IniReplacement& out);
