#pragma once
// An INI file written anew with some keys given new values, streamed from the
// old one: every byte outside the lines of those keys stays as it was (other
// sections, comments, lines QSettings would drop, their order), so that other
// programs keeping their own sections in the same file lose nothing. Memory
// stays the same whatever the file's size, and time grows with it linearly.
#include <map>
#include <string>

// New values (UTF-8) by section ("" for QSettings' [General]) and key.
using IniChanges = std::map<std::u16string, std::map<std::u16string, std::string>>;

// Puts a new file in the place of the one at `path` (or of its target, when
// it is a symbolic link) with `changes` made: each line of a changed key, in
// every appearance of its section, becomes "key=value" in its place; a key
// found nowhere is added after the last line of its section's first
// appearance, and a section found nowhere is added at the end of the file.
// The new file keeps the old one's permissions (0600 when there was none).
// "" when done; else the reason, and the old file is left as it was.
std::string UpdateIniFile(const std::string& path, const IniChanges& changes);
