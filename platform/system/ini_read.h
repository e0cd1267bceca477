#pragma once
// One value of an INI file, found as QSettings finds it, by reading the file
// through once: nothing is remembered between calls, so each call sees the
// file as it is now.
#include <optional>
#include <string>
#include <string_view>

// The text of `key` in `section` ("" for QSettings' [General]) of the file at
// `path`, as QSettings' value().toString() gives it: when the section or the
// key comes more than once, the last one counts. Nothing when the file cannot
// be read to its end, or holds no such key, or its value is no text.
std::optional<std::string> ReadIniValue(const std::string& path, std::u16string_view section,
                                        std::u16string_view key);
