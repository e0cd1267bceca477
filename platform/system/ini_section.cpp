#include "platform/system/ini_section.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "engine/number_text.h"
#include "platform/system/ini_replacement.h"

namespace {

constexpr char kNamed[] = "\a\b\f\n\r\t\v\"\\";  // escaped by the letter below
constexpr char kLetters[] = "abfnrtv\"\\";
constexpr std::string_view kWithNul = "@String(";  // how QSettings writes a text holding a NUL
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A text as QSettings writes it after "key=" (UTF-8 as it is; control
// characters, '"' and '\' escaped with a backslash; quotes around a text
// holding ',', ';' or '=' or beginning or ending with a space; a leading '@'
// doubled; one holding a NUL as @String(...)).
std::string EscapedValue(std::string_view text) {
  const bool withNul = text.find('\0') != std::string_view::npos;
  std::string out = !withNul && text.starts_with('@') ? "@" : "";
  bool hexAfter = false;  // a hex digit after "\0" or "\x.." would be read as part of it
  for (const char c : text) {
    const char* named = c != '\0' ? std::strchr(kNamed, c) : nullptr;
    const bool hex = !named && c != '\0' && (static_cast<unsigned char>(c) < 0x20 || (hexAfter && DigitValue(c) < 16));
    char escape[8] = {c, '\0'};
    if (named) std::snprintf(escape, sizeof escape, "\\%c", kLetters[named - kNamed]);
    if (hex) std::snprintf(escape, sizeof escape, "\\x%x", c);
    out += c == '\0' ? "\\0" : escape;
    hexAfter = hex || c == '\0';
  }
  if (withNul) out = std::string(kWithNul) + out + ")";
  if (text.find_first_of(",;=") != std::string_view::npos || out.starts_with(' ') || out.ends_with(' '))
    return '"' + out + '"';
  return out;
}

// Reads what QSettings writes, and more: escapes outside quotes, spaces around
// the text, a ';' that begins a comment. A quote left open runs to the end.
std::string UnescapedValue(std::string_view value) {
  std::string out;
  std::size_t kept = 0;  // trailing spaces from here on are dropped
  bool inQuotes = false, quoted = false;
  for (std::size_t i = std::min(value.find_first_not_of(" \t"), value.size()); i < value.size();) {
    const char c = value[i++];
    if (c == '"') {
      inQuotes = !inQuotes;
      quoted = true;
      while (!inQuotes && i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;  // no part of the text
    } else if (c == ';' && !inQuotes) {
      break;
    } else if (c != '\\') {
      out += c;
      if (c != ' ' && c != '\t') kept = out.size();
    } else if (i == value.size()) {
      kept = out.size();  // a backslash at the very end keeps the spaces before it
    } else {
      const char e = value[i++];
      const char* letter = e != '\0' ? std::strchr(kLetters, e) : nullptr;
      if (letter) out += kNamed[letter - kLetters];
      if (e == '?' || e == '\'') out += e;
      if (e == 'x' || (e >= '0' && e <= '7')) {  // hex or octal digits make one UTF-16 unit
        const int base = e == 'x' ? 16 : 8;
        char16_t unit = base == 8 ? static_cast<char16_t>(e - '0') : 0;
        const std::size_t first = i;
        for (; i < value.size() && DigitValue(value[i]) < base; ++i)
          unit = static_cast<char16_t>(unit * base + DigitValue(value[i]));
        if (base == 8 || i > first) out += Utf8Text(unit);  // a \x with no digit stands for nothing
      }  // any other escaped byte is dropped
      kept = out.size();
    }
  }
  if (!quoted) out.resize(kept);
  if (out.starts_with(kWithNul) && out.ends_with(')')) return out.substr(kWithNul.size(), out.size() - kWithNul.size() - 1);
  if (out.starts_with("@@")) out.erase(0, 1);
  return out;
}

struct Line {
  std::uint64_t start = 0, end = 0;  // its bytes in the file, [start, end), then its end of line
  std::string_view eol;              // "\n", "\r\n", "\r", or "" at the end of the file
  std::string text;                  // its first bytes, all of them when `whole`
  bool whole = true;
};

// Calls `each` for every line of `fd`; gives errno of a failed read, else 0.
int ForEachLine(int fd, const std::function<void(const Line&)>& each) {
  const std::unique_ptr<char[]> buffer(new char[kIniLineBound]);  // touched only as far as read
  Line line;
  bool afterCr = false;  // the line ended in a CR, which a LF may follow
  auto end = [&](std::string_view eol) {
    line.eol = eol;
    // Some editors begin a UTF-8 file with a byte order mark; QSettings skips it.
    if (line.start == 0 && line.text.starts_with(kByteOrderMark)) line.text.erase(0, kByteOrderMark.size());
    each(line);
    line.start = line.end += eol.size();
    line.text.clear();  // keeps its memory for the next line
    line.whole = true;
  };
  for (ssize_t got; (got = read(fd, buffer.get(), kIniLineBound)) != 0;) {
    if (got < 0 && errno != EINTR) return errno;
    for (std::string_view rest(buffer.get(), static_cast<std::size_t>(std::max<ssize_t>(got, 0))); !rest.empty();) {
      if (std::exchange(afterCr, false)) {
        const bool lf = rest[0] == '\n';
        end(lf ? "\r\n" : "\r");
        rest.remove_prefix(lf);
        continue;
      }
      const std::string_view head = rest.substr(0, rest.find('\n'));
      const std::size_t n = std::min(head.find('\r'), head.size());
      line.whole = line.whole && line.text.size() + n <= kIniLineBound;
      line.text.append(head.substr(0, std::min(n, kIniLineBound - line.text.size())));
      line.end += n;
      rest.remove_prefix(n);
      if (rest.empty()) break;
      afterCr = rest[0] == '\r';
      rest.remove_prefix(1);
      if (!afterCr) end("\n");
    }
  }
  if (afterCr || line.end > line.start) end(afterCr ? "\r" : "");
  return 0;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = std::min(text.find_first_not_of(" \t"), text.size());
  return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// The name a header line gives its section.
std::optional<std::string_view> HeaderName(std::string_view text) {
  text = Trimmed(text);
  if (!text.starts_with('[')) return std::nullopt;
  return Trimmed(text.substr(1, text.find(']') - 1));
}

// The key of a line "key=value", and its value as it stands.
struct Entry {
  std::string key;
  std::string_view value;
};
std::optional<Entry> EntryOf(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Entry{std::string(Trimmed(text.substr(0, equals))), text.substr(equals + 1)};
}

}  // namespace

int ReadIniSection(int fd, std::string_view section, IniValues& values, bool& cutShort) {
  bool inSection = false;
  cutShort = false;
  return ForEachLine(fd, [&](const Line& line) {
    if (const auto header = HeaderName(line.text)) inSection = *header == section;
    cutShort = cutShort || (inSection && !line.whole);
    const auto entry = inSection ? EntryOf(line.text) : std::nullopt;  // no key of ours begins with '['
    const auto value = entry ? std::ranges::find(values, entry->key, &IniValues::value_type::first) : values.end();
    if (value != values.end()) value->second = line.whole ? UnescapedValue(entry->value) : std::optional<std::string>();
  });
}

void WriteIniSection(std::string_view section, const IniValues& values, IniReplacement& out) {
  IniValues missing = values;  // the texts that the section's first appearance lacks so far
  auto writeMissing = [&](std::string_view eol) {
    for (auto& [key, text] : missing) {
      if (text) out.Write(key + "=" + EscapedValue(*std::exchange(text, std::nullopt)) + std::string(eol));
    }
  };
  std::uint64_t copied = 0;  // the old file's bytes before this are in the new one
  std::uint64_t size = 0;    // the old file's, so far
  std::uint64_t last = 0;    // just past the section's last line that is neither blank nor a comment
  std::string_view lastEol, fileEol;  // how that line, and the file's last, ended
  int appearances = 0;
  bool inSection = false;
  auto endFirstAppearance = [&] {  // the keys it lacks follow its last line
    out.Copy(copied, last);
    copied = last;
    if (lastEol.empty()) out.Write("\n");  // that line ended the file
    writeMissing(lastEol.empty() ? "\n" : lastEol);
  };
  const int error = out.Old() < 0 ? 0 : ForEachLine(out.Old(), [&](const Line& line) {
    size = line.end + line.eol.size();
    fileEol = line.eol;
    if (const auto header = HeaderName(line.text)) {
      if (inSection && appearances == 1) endFirstAppearance();
      inSection = *header == section;
      appearances += inSection;
    }
    if (!inSection || Trimmed(line.text).empty() || Trimmed(line.text).starts_with(';')) return;
    last = size;
    lastEol = line.eol;
    const auto entry = EntryOf(line.text);
    const auto value = entry ? std::ranges::find(values, entry->key, &IniValues::value_type::first) : values.end();
    if (value == values.end() || !value->second) return;
    out.Copy(copied, line.start);
    out.Write(value->first + "=" + EscapedValue(*value->second));
    missing[static_cast<std::size_t>(value - values.begin())].second.reset();
    copied = line.end;
  });
  if (error != 0) out.Fail(std::strerror(error));
  if (inSection && appearances == 1) endFirstAppearance();
  out.Copy(copied, size);
  if (appearances > 0) return;
  if (size > 0) out.Write(fileEol.empty() ? "\n\n" : "\n");  // a blank line between sections
  out.Write(std::string("[").append(section).append("]\n"));
  writeMissing("\n");
}
