#include "platform/system/ini_section.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "platform/system/ini_lines.h"
#include "platform/system/ini_replacement.h"
#include "platform/system/ini_value.h"

namespace {

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The name a header line gives its section.
std::optional<std::string_view> HeaderName(std::string_view text) {
  text = Trimmed(text);
  if (text.empty() || text[0] != '[') return std::nullopt;
  return Trimmed(text.substr(1, text.find(']') - 1));
}

// The key of a line "key=value", and its value as it stands.
struct Entry {
  std::string_view key;
  std::string_view value;
};
std::optional<Entry> EntryOf(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Entry{Trimmed(text.substr(0, equals)), text.substr(equals + 1)};
}

// Blank lines and comments: added keys go before them, as they may open the next section.
bool CountsAsContent(std::string_view text) {
  text = Trimmed(text);
  return !text.empty() && text[0] != ';';
}

}  // namespace

std::optional<std::string> ReadIniValue(const std::string& path, std::string_view section, std::string_view key) {
  // Not blocking: a pipe in the file's place must not hang the start.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  IniLineReader reader(fd);
  IniLine line;
  bool inSection = false;
  std::optional<std::string> value;
  while (reader.Next(line)) {
    if (const auto header = HeaderName(line.text)) {
      inSection = *header == section;
      continue;
    }
    const auto entry = inSection ? EntryOf(line.text) : std::nullopt;
    if (!entry || entry->key != key) continue;
    value.reset();  // a line longer than kept is garbled
    if (line.whole) value = IniUnescapedValue(entry->value);
  }
  const bool read = reader.Error() == 0;
  close(fd);
  return read ? value : std::nullopt;
}

void WriteIniSection(std::string_view section, const std::map<std::string, std::string>& values,
                     IniReplacement& out) {
  std::set<std::string_view> written;
  auto writeLine = [&](const std::string& key, std::string_view eol) {
    out.Write(key + "=" + IniEscapedValue(values.at(key)));
    out.Write(eol);
    written.insert(key);
  };
  auto writeMissing = [&](std::string_view eol) {
    for (const auto& [key, value] : values) {
      if (written.count(key) == 0) writeLine(key, eol);
    }
  };

  std::uint64_t copied = 0;  // the old file's bytes before this are in the new one
  bool inSection = false;
  bool firstAppearance = false;
  bool seen = false;
  std::uint64_t lastContent = 0;  // just past the section's last line so far
  std::string_view lastEol;       // and that line's end of line
  auto addMissingKeys = [&] {
    if (!firstAppearance) return;
    firstAppearance = false;
    out.Copy(copied, lastContent);
    copied = lastContent;
    if (lastEol.empty()) out.Write("\n");  // that line ended the file
    writeMissing(lastEol.empty() ? "\n" : lastEol);
  };

  std::uint64_t size = 0;
  std::string_view fileEol;  // how the old file's last line ended
  if (out.Old() >= 0) {
    IniLineReader reader(out.Old());
    IniLine line;
    while (reader.Next(line)) {
      fileEol = line.eol;
      if (const auto header = HeaderName(line.text)) {
        addMissingKeys();
        inSection = *header == section;
        firstAppearance = inSection && !seen;
        seen = seen || inSection;
      }
      if (!inSection || !CountsAsContent(line.text)) continue;
      lastContent = line.end + line.eol.size();
      lastEol = line.eol;
      const auto entry = EntryOf(line.text);
      const auto value = entry ? values.find(std::string(entry->key)) : values.end();
      if (value == values.end()) continue;
      out.Copy(copied, line.start);
      writeLine(value->first, "");
      copied = line.end;
    }
    if (reader.Error() != 0) out.Fail(std::strerror(reader.Error()));
    addMissingKeys();
    size = reader.Offset();
    out.Copy(copied, size);
  }
  if (seen) return;
  if (size > 0) out.Write(fileEol.empty() ? "\n\n" : "\n");  // a blank line between sections
  out.Write("[" + std::string(section) + "]\n");
  writeMissing("\n");
}
