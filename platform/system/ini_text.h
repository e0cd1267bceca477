#pragma once
// The text rules of the INI files QSettings writes (its IniFormat), so that
// what is written here reads the same in QSettings and the other way round:
// section and key names %-encoded when they are not plain, values quoted when
// they hold ',', ';' or '=' or begin or end with a space, and escaped with
// backslashes.
#include <optional>
#include <string>
#include <string_view>

// A section or key name as it stands in the file.
std::string IniEscapedName(std::u16string_view name);
// The name a key's text in the file stands for (the text already trimmed).
std::u16string IniUnescapedName(std::string_view text);

// The line that opens a section ("" is QSettings' [General]).
std::string IniSectionHeader(std::u16string_view section);
// The section a header's text between '[' and ']' names (already trimmed).
std::u16string IniSectionName(std::string_view text);

// A UTF-8 text as it stands after the '='.
std::string IniEscapedValue(std::string_view value);
// The text after an '=' read as QSettings' value().toString() reads it: a
// list (an unquoted ',') as "". Nothing when it stands for no text at all:
// @Invalid(), or a serialized value (@Variant, @DateTime) of a kind this
// program never writes.
std::optional<std::string> IniUnescapedValue(std::string_view text);
