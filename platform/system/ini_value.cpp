#include "platform/system/ini_value.h"

#include <cstdio>
#include <cstring>

#include "engine/number_text.h"

namespace {

constexpr char kNamed[] = "\a\b\f\n\r\t\v\"\\";  // escaped by the letter below
constexpr char kLetters[] = "abfnrtv\"\\";
constexpr std::string_view kWithNul = "@String(";  // how QSettings writes a text holding a NUL

bool IsHexDigit(char c) { return DigitValue(c) < 16; }

}  // namespace

std::string IniEscapedValue(std::string_view text) {
  const bool withNul = text.find('\0') != std::string_view::npos;
  std::string out = !withNul && !text.empty() && text[0] == '@' ? "@" : "";
  bool quoted = false;
  bool hexAfter = false;  // a hex digit after "\0" or "\x.." would be read as part of it
  for (const char c : text) {
    quoted = quoted || c == ',' || c == ';' || c == '=';
    char hex[8];
    if (hexAfter && IsHexDigit(c)) {
      std::snprintf(hex, sizeof hex, "\\x%x", c);
      out += hex;
      continue;
    }
    hexAfter = false;
    if (const char* named = c != '\0' ? std::strchr(kNamed, c) : nullptr) {
      out += '\\';
      out += kLetters[named - kNamed];
    } else if (c == '\0') {
      out += "\\0";
      hexAfter = true;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      std::snprintf(hex, sizeof hex, "\\x%x", c);
      out += hex;
      hexAfter = true;
    } else {
      out += c;
    }
  }
  if (withNul) out = std::string(kWithNul) + out + ")";
  if (quoted || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) return '"' + out + '"';
  return out;
}

std::string IniUnescapedValue(std::string_view value) {
  std::string out;
  std::size_t kept = 0;  // trailing spaces from here on are dropped
  bool inQuotes = false;
  bool quoted = false;
  std::size_t i = value.find_first_not_of(" \t");
  if (i == std::string_view::npos) i = value.size();
  while (i < value.size()) {
    const char c = value[i++];
    if (c == '"') {
      inQuotes = !inQuotes;
      quoted = true;
      if (!inQuotes) {  // spaces after a closing quote are no part of the text
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
      }
      continue;
    }
    if (c == ';' && !inQuotes) break;
    if (c != '\\') {
      out += c;
      if (c != ' ' && c != '\t') kept = out.size();
      continue;
    }
    if (i == value.size()) {
      kept = out.size();  // a backslash at the very end keeps the spaces before it
      break;
    }
    const char e = value[i++];
    if (const char* letter = std::strchr(kLetters, e); letter != nullptr && e != '\0') {
      out += kNamed[letter - kLetters];
    } else if (e == '?' || e == '\'') {
      out += e;
    } else if (e == 'x' || (e >= '0' && e <= '7')) {
      // Hex or octal digits make one UTF-16 unit.
      const bool hex = e == 'x';
      char16_t unit = hex ? 0 : static_cast<char16_t>(e - '0');
      const std::size_t first = i;
      for (; i < value.size(); ++i) {
        const char d = value[i];
        if (hex && IsHexDigit(d)) {
          unit = static_cast<char16_t>((unit << 4) + DigitValue(d));
        } else if (!hex && d >= '0' && d <= '7') {
          unit = static_cast<char16_t>((unit << 3) + (d - '0'));
        } else {
          break;
        }
      }
      if (!hex || i > first) out += Utf8Text(unit);  // a \x with no digit stands for nothing
    }  // any other escaped byte is dropped
    kept = out.size();
  }
  if (!quoted) out.resize(kept);
  if (out.starts_with(kWithNul) && out.ends_with(')')) return out.substr(kWithNul.size(), out.size() - kWithNul.size() - 1);
  if (out.starts_with("@@")) out.erase(0, 1);
  return out;
}
