#include "platform/system/ini_text.h"

#include "platform/system/ini_utf.h"

namespace {

constexpr char kHexUpper[] = "0123456789ABCDEF";
constexpr char kHexLower[] = "0123456789abcdef";

int HexValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int OctValue(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

bool IsWhite(char16_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The two or four digits of a %-escape, read as QString::toUShort(&ok, 16)
// reads them: spaces around, a '+' and a "0x" are allowed.
std::optional<char16_t> EscapeDigits(std::u16string_view digits) {
  while (!digits.empty() && IsWhite(digits.front())) digits.remove_prefix(1);
  while (!digits.empty() && IsWhite(digits.back())) digits.remove_suffix(1);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
  if (digits.empty()) return std::nullopt;
  unsigned value = 0;
  for (const char16_t c : digits) {
    const int digit = HexValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<char16_t>(value);
}

bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// @Rect(...), @Size(...) and @Point(...) read as a geometry when they hold
// as many arguments as it needs (counted as QSettings counts them).
bool IsGeometry(std::u16string_view text, std::u16string_view prefix, int arguments) {
  if (!StartsWith(text, prefix)) return false;
  int count = 0;
  for (const char16_t c : text.substr(prefix.size())) count += c == ' ' || c == ')';
  return count == arguments;
}

// A value's characters as QSettings unescapes them, and whether an unquoted
// ',' made it a list.
struct UnescapedText {
  std::u16string text;
  bool list = false;
};

void ChopTrailingSpaces(std::u16string& text, std::size_t limit) {
  while (text.size() > limit && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
}

UnescapedText Unescape(std::string_view s) {
  static constexpr char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'},  {'n', '\n'},
                                         {'r', '\r'}, {'t', '\t'}, {'v', '\v'},  {'"', '"'},
                                         {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
  UnescapedText out;
  std::u16string& text = out.text;
  Utf8Decoder decoder;  // one for the whole value: a sequence may resume after an escape
  bool inQuotes = false;
  bool quoted = false;  // the current item had quotes: its trailing spaces stay
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto skipSpaces = [&] {
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
  };
  skipSpaces();
  std::size_t chopLimit = 0;  // spaces before this index came from escapes or quotes
  while (i < n) {
    const char c = s[i];
    if (c == '\\') {
      if (++i >= n) return out;  // a value that ends in an escape keeps its trailing spaces
      const char e = s[i++];
      bool named = false;
      for (const auto& escape : kEscapes) {
        if (e == escape[0]) {
          text += static_cast<char16_t>(escape[1]);
          named = true;
          break;
        }
      }
      if (!named && (e == 'x' || OctValue(e) >= 0)) {
        const bool hex = e == 'x';
        if (hex && i >= n) return out;
        if (!hex || HexValue(static_cast<unsigned char>(s[i])) >= 0) {
          char16_t value = hex ? 0 : static_cast<char16_t>(OctValue(e));
          for (; i < n; ++i) {
            const int digit = hex ? HexValue(static_cast<unsigned char>(s[i])) : OctValue(s[i]);
            if (digit < 0) break;
            value = static_cast<char16_t>((value << (hex ? 4 : 3)) + digit);  // wraps at 16 bits as in Qt
          }
          text += value;
          if (i >= n) return out;
        }
      } else if (!named && (e == '\n' || e == '\r')) {
        if (i < n && (s[i] == '\n' || s[i] == '\r') && s[i] != e) ++i;  // a line continued
      }
      chopLimit = text.size();  // any other escaped character is dropped
    } else if (c == '"') {
      ++i;
      quoted = true;
      inQuotes = !inQuotes;
      if (!inQuotes) {
        skipSpaces();
        chopLimit = text.size();
      }
    } else if (c == ',' && !inQuotes) {
      if (!quoted) ChopTrailingSpaces(text, chopLimit);
      out.list = true;
      text.clear();
      quoted = false;
      ++i;
      skipSpaces();
      chopLimit = 0;
    } else {
      std::size_t j = i + 1;
      while (j < n && s[j] != '\\' && s[j] != '"' && s[j] != ',') ++j;
      decoder.Feed(s.substr(i, j - i), text);
      i = j;
    }
  }
  if (!quoted) ChopTrailingSpaces(text, chopLimit);
  return out;
}

// What QVariant::toString() gives for the value QSettings makes of a text.
std::optional<std::u16string> VariantText(std::u16string_view s) {
  if (StartsWith(s, u"@") && s.back() == u')') {
    if (StartsWith(s, u"@ByteArray(")) {
      // The characters become bytes (as Latin-1), and toString() reads those as UTF-8.
      std::string bytes;
      for (const char16_t c : s.substr(11, s.size() - 12)) bytes += c <= 0xFF ? static_cast<char>(c) : '?';
      return Utf16FromUtf8(bytes);
    }
    if (StartsWith(s, u"@String(")) return std::u16string(s.substr(8, s.size() - 9));
    if (StartsWith(s, u"@Variant(") || StartsWith(s, u"@DateTime(")) return std::nullopt;
    if (IsGeometry(s, u"@Rect(", 4) || IsGeometry(s, u"@Size(", 2) || IsGeometry(s, u"@Point(", 2))
      return std::u16string();
    if (s == u"@Invalid()") return std::nullopt;
  }
  if (StartsWith(s, u"@@")) return std::u16string(s.substr(1));
  return std::u16string(s);
}

}  // namespace

std::string IniEscapedName(std::u16string_view name) {
  std::string out;
  for (const char16_t c : name) {
    if (c == '/') {
      out += '\\';
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.') {
      out += static_cast<char>(c);
    } else if (c <= 0xFF) {
      out += '%';
      out += kHexUpper[c / 16];
      out += kHexUpper[c % 16];
    } else {
      out += "%U";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHexUpper[(c >> shift) & 0xF];
    }
  }
  return out;
}

std::u16string IniUnescapedName(std::string_view text) {
  const std::u16string decoded = Utf16FromUtf8(text);
  std::u16string out;
  std::size_t i = 0;
  while (i < decoded.size()) {
    const char16_t c = decoded[i];
    if (c == '\\') {
      out += u'/';
      ++i;
      continue;
    }
    if (c != '%' || i + 1 == decoded.size()) {
      out += c;
      ++i;
      continue;
    }
    const bool wide = decoded[i + 1] == 'U';
    const std::size_t first = i + (wide ? 2 : 1);
    const std::size_t digits = wide ? 4 : 2;
    const std::optional<char16_t> value =
        first + digits <= decoded.size() ? EscapeDigits(std::u16string_view(decoded).substr(first, digits))
                                         : std::nullopt;
    if (!value) {
      out += u'%';
      ++i;
      continue;
    }
    out += *value;
    i = first + digits;
  }
  return out;
}

std::string IniSectionHeader(std::u16string_view section) {
  const std::string escaped = IniEscapedName(section);
  if (escaped.empty()) return "[General]";
  if (EqualsIgnoringCase(escaped, "general")) return "[%General]";
  return "[" + escaped + "]";
}

std::u16string IniSectionName(std::string_view text) {
  if (EqualsIgnoringCase(text, "general")) return u"";
  if (EqualsIgnoringCase(text, "%general")) return Utf16FromUtf8(text.substr(1));  // ASCII letters
  return IniUnescapedName(text);
}

std::string IniEscapedValue(std::string_view value) {
  std::u16string text = Utf16FromUtf8(value);
  // How QSettings keeps a text apart from its other kinds of value.
  if (text.find(u'\0') != std::u16string::npos) {
    text = u"@String(" + text + u")";
  } else if (StartsWith(text, u"@")) {
    text.insert(0, 1, u'@');
  }
  // Every text starts as above, so none reads as @ByteArray, @Variant or
  // @DateTime, the kinds QSettings writes in Latin-1: all of it goes as UTF-8.
  std::string out;
  bool needsQuotes = false;
  bool escapeHexDigit = false;  // after a \x or \0 escape, which would swallow a hex digit
  std::size_t runStart = 0;
  auto flushRun = [&](std::size_t end) {
    out += Utf8FromUtf16(std::u16string_view(text).substr(runStart, end - runStart));
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == ';' || c == ',' || c == '=') needsQuotes = true;
    const char* named = nullptr;
    switch (c) {
      case '\a': named = "\\a"; break;
      case '\b': named = "\\b"; break;
      case '\f': named = "\\f"; break;
      case '\n': named = "\\n"; break;
      case '\r': named = "\\r"; break;
      case '\t': named = "\\t"; break;
      case '\v': named = "\\v"; break;
      case '"': named = "\\\""; break;
      case '\\': named = "\\\\"; break;
      default: break;
    }
    const bool hexDigit = c < 0x80 && HexValue(c) >= 0;
    const bool escaped = (escapeHexDigit && hexDigit) || named != nullptr || c <= 0x1F;
    if (!escaped) {
      escapeHexDigit = false;
      continue;  // stays in the run of plain characters
    }
    flushRun(i);
    runStart = i + 1;
    if (named != nullptr) {  // never a hex digit
      out += named;
      escapeHexDigit = false;
    } else if (c == 0) {
      out += "\\0";
      escapeHexDigit = true;
    } else {  // a control character, or a hex digit after an escape: '1' goes as \x31
      out += "\\x";
      if (c >= 16) out += kHexLower[c / 16];
      out += kHexLower[c % 16];
      escapeHexDigit = true;
    }
  }
  flushRun(text.size());
  if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) out = '"' + out + '"';
  return out;
}

std::optional<std::string> IniUnescapedValue(std::string_view text) {
  const UnescapedText unescaped = Unescape(text);
  if (unescaped.list) return std::string();  // a QStringList's toString()
  const std::optional<std::u16string> variant = VariantText(unescaped.text);
  if (!variant) return std::nullopt;
  return Utf8FromUtf16(*variant);
}
