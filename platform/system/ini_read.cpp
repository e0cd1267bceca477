/*
 * Finds the text of one key in one section by reading the file's lines once, in order. At each
 * header it switches inSection, and it keeps the latest value held for the key there, so the last
 * occurrence wins. The text is unescaped only at the end.
 */
#include "platform/system/ini_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/ini_lines.h"
#include "platform/system/ini_text.h"

std::optional<std::string> ReadIniValue(const std::string& path, std::u16string_view section,
                                        std::u16string_view key) {
  // Not blocking: a pipe in the file's place must not hang the start.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  // Only a regular file is read; a directory, device or pipe gives nothing.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  IniLineReader reader(fd);
  const IniLineReader::ValueWanted isKey = [key](std::string_view text) { return IniUnescapedName(text) == key; };
  bool inSection = section.empty();  // lines before the first header are [General]'s
  std::optional<std::string> text;
  IniLine line;
  // The key test is passed only while inside the wanted section.
  while (reader.Next(line, inSection ? &isKey : nullptr)) {
    if (line.kind == IniLine::Kind::kSection) {
      inSection = !line.nameTooLong && IniSectionName(line.name) == section;
    } else if (line.valueKept) {
      text = std::move(line.value);
    }
  }
  close(fd);
  // A read error drops any value found, since a later line might have replaced it.
  if (reader.Error() != 0 || !text) return std::nullopt;
  return IniUnescapedValue(*text);
}
