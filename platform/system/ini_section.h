#pragma once
// One section of an INI file in the form QSettings writes it: a header
// "[name]" and lines "key=value", the value escaped and quoted as QSettings
// does. The file is read a line at a time through a fixed buffer, each line
// ending at its end of line whatever it holds (an open quote, a backslash), so
// no other section is ever read as ours or rewritten, and memory stays small
// whatever the file's size.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class IniReplacement;

// Far longer than any line of ours: of a longer line only this much is looked
// at, and a value on it reads as garbled. The buffers have this size too.
inline constexpr std::size_t kIniLineBound = 64 * 1024;

// Keys in the order QSettings writes them, each with its text or none.
using IniValues = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Sets each key of `values` to its text in `section` of the file open at
// `fd`, the last line of it winning; nothing when that line is garbled.
// `cutShort` tells whether a line of the section was longer than the bound,
// so that what it held (perhaps one of the keys) is unknown. A UTF-8 byte
// order mark at the start of the file is skipped, as QSettings skips it.
// Gives errno of a failed read, else 0.
int ReadIniSection(int fd, std::string_view section, IniValues& values, bool& cutShort);

// Writes to `out` its old file with the keys of `values` that have a text set
// in `section`:
// each line of such a key, in every appearance of the section, becomes
// "key=value" and keeps its own end of line; a key the first appearance lacks
// follows its last line, and a section found nowhere ends the file. Every
// other byte stays as it was.
void WriteIniSection(std::string_view section, const IniValues& values, IniReplacement& out);
