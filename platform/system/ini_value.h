#pragma once
// A text as QSettings writes it after "key=" in its INI files (UTF-8 as it
// is; control characters, '"' and '\' escaped with a backslash; quotes
// around a text holding ',', ';' or '=' or beginning or ending with a space;
// a leading '@' doubled; one holding a NUL as @String(...)), and read back.
#include <string>
#include <string_view>

std::string IniEscapedValue(std::string_view text);
// Reads what QSettings writes, and more: escapes outside quotes, spaces around
// the text, a ';' that begins a comment. A quote left open runs to the end.
std::string IniUnescapedValue(std::string_view value);
