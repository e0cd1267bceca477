#include "platform/system/ini_update.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/system/ini_lines.h"
#include "platform/system/ini_replacement.h"
#include "platform/system/ini_text.h"

namespace {

struct Entry {
  std::string line;  // "key=value" as it will stand
  bool written = false;
};

struct Section {
  std::string header;
  std::map<std::u16string, Entry> entries;  // in QSettings' order, for a section written whole
  bool opened = false;                      // its header has been met
};

using Sections = std::map<std::u16string, Section>;

Sections Planned(const IniChanges& changes) {
  Sections sections;
  for (const auto& [name, values] : changes) {
    Section& section = sections[name];
    section.header = IniSectionHeader(name);
    for (const auto& [key, value] : values) section.entries[key].line = IniEscapedName(key) + "=" + IniEscapedValue(value);
  }
  return sections;
}

// Where the line of text holding the byte at `from` ends, just past its end of
// line, and that end of line (none at the end of a file without one).
struct TextLineEnd {
  std::uint64_t at;
  std::string_view eol;
};

TextLineEnd EndOfTextLine(int fd, std::uint64_t from, IniReplacement& out) {
  char chunk[4096];
  std::uint64_t at = from;
  for (;;) {
    const ssize_t got = pread(fd, chunk, sizeof chunk, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) out.Fail(std::strerror(errno));
    if (got <= 0) return {at, ""};
    for (ssize_t i = 0; i < got; ++i) {
      if (chunk[i] == '\n') return {at + i + 1, "\n"};
      if (chunk[i] != '\r') continue;
      char next = 0;
      if (pread(fd, &next, 1, static_cast<off_t>(at + i + 1)) == 1 && next == '\n') return {at + i + 2, "\r\n"};
      return {at + i + 1, "\r"};
    }
    at += static_cast<std::uint64_t>(got);
  }
}

bool MissingKeys(const Section& section) {
  for (const auto& [key, entry] : section.entries) {
    if (!entry.written) return true;
  }
  return false;
}

bool NewSectionsDue(const Sections& sections) {
  for (const auto& [name, section] : sections) {
    if (MissingKeys(section)) return true;
  }
  return false;
}

// Copies the old file to `out`, changing and adding keys on the way.
void Stream(int fd, Sections& sections, IniReplacement& out) {
  IniLineReader reader(fd);
  std::uint64_t copied = 0;   // the old file's bytes up to here are in the new one
  std::uint64_t lastLine = 0;  // the end of the current section's last line so far
  const auto root = sections.find(u"");
  Section* current = root != sections.end() ? &root->second : nullptr;
  bool firstAppearance = false;  // lines before any header are no place to add keys

  bool lastLineReplaced = false;  // then nothing of it is left open at the end
  bool closed = false;
  auto closeLastLine = [&] {  // before anything is added at the end of the file
    if (!closed && !lastLineReplaced) out.Write(reader.Closing());
    if (!out.AtLineStart()) out.Write("\n");
    closed = true;
  };

  auto addMissingKeys = [&] {
    if (current == nullptr || !firstAppearance) return;
    if (!MissingKeys(*current)) return;
    TextLineEnd end = EndOfTextLine(fd, lastLine, out);
    out.Copy(fd, copied, end.at);
    copied = end.at;
    if (end.eol.empty()) {  // the end of the file
      closeLastLine();
      end.eol = "\n";
    }
    for (auto& [key, entry] : current->entries) {
      if (entry.written) continue;
      out.Write(entry.line);
      out.Write(end.eol);
      entry.written = true;
    }
  };

  const IniLineReader::ValueWanted noValues = [](std::string_view) { return false; };
  IniLine line;
  while (reader.Next(line, current != nullptr ? &noValues : nullptr)) {
    lastLineReplaced = false;
    if (line.kind == IniLine::Kind::kSection) {
      addMissingKeys();
      const auto found = line.nameTooLong ? sections.end() : sections.find(IniSectionName(line.name));
      current = found != sections.end() ? &found->second : nullptr;
      firstAppearance = current != nullptr && !current->opened;
      if (current != nullptr) current->opened = true;
      lastLine = line.end;
      continue;
    }
    if (current == nullptr) continue;
    lastLine = line.end;
    if (line.kind != IniLine::Kind::kEntry || line.nameTooLong) continue;
    const auto entry = current->entries.find(IniUnescapedName(line.name));
    if (entry == current->entries.end()) continue;
    out.Copy(fd, copied, line.start);
    out.Write(entry->second.line);
    copied = line.end;
    entry->second.written = true;
    lastLineReplaced = true;
  }
  if (reader.Error() != 0) {
    out.Fail(std::strerror(reader.Error()));
    return;
  }
  addMissingKeys();
  out.Copy(fd, copied, reader.BytesRead());
  if (NewSectionsDue(sections)) closeLastLine();
}

}  // namespace

std::string UpdateIniFile(const std::string& path, const IniChanges& changes) {
  std::string target = path;
  struct stat status {};
  if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    if (char* resolved = realpath(path.c_str(), nullptr)) {
      target = resolved;
      free(resolved);
    }
  }
  const int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  mode_t mode = 0600;
  if (fd < 0 && errno != ENOENT) return std::strerror(errno);
  if (fd >= 0) {
    std::string wrongKind;
    if (fstat(fd, &status) != 0) {
      wrongKind = std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
      wrongKind = std::strerror(EISDIR);
    } else if (!S_ISREG(status.st_mode)) {
      wrongKind = "it is not a regular file";
    }
    if (!wrongKind.empty()) {
      close(fd);
      return wrongKind;
    }
    mode = status.st_mode & 07777;
  }

  Sections sections = Planned(changes);
  std::string failure;
  {
    IniReplacement out(target, mode);
    if (fd >= 0) Stream(fd, sections, out);
    for (const auto& [name, section] : sections) {
      if (!MissingKeys(section)) continue;
      if (out.Size() > 0) out.Write("\n");  // a blank line between sections, as QSettings writes them
      out.Write(section.header + "\n");
      for (const auto& [key, entry] : section.entries) out.Write(entry.line + "\n");
    }
    failure = out.Commit();
  }
  if (fd >= 0) close(fd);
  return failure;
}
