#pragma once
// A new text for a file, put in its place only once all of it is on disk:
// every write is checked, the new file synced, named, renamed over the old
// one and the folder synced; until then the old file is untouched. The new
// file has no name until it is whole, so a crash leaves nothing behind (but
// for <file>.new between naming and renaming, which the next save removes).
// Without /proc, or on a file system that cannot make such a file, it is
// named from the start and removed when the save fails.
//
// A symbolic link stays and its target, existing or not, gets the new file,
// which keeps the old one's permissions (0600 when there was none). What is
// no regular file, or a file nobody may write by its permissions (root
// included), is not replaced.
#include <cstdint>
#include <string>
#include <string_view>

class IniReplacement {
 public:
  explicit IniReplacement(const std::string& path);
  ~IniReplacement();  // removes a named new file that has not replaced the old one
  IniReplacement(const IniReplacement&) = delete;
  IniReplacement& operator=(const IniReplacement&) = delete;

  int Old() const { return failure_.empty() ? old_ : -1; }  // the old file to read; -1: none, or of no use
  void Write(std::string_view bytes);
  void Copy(std::uint64_t from, std::uint64_t to);  // the old file's bytes [from, to)
  void Fail(const std::string& reason);             // the file will not be replaced
  // "" when the new file is in the old one's place, else the first failure's
  // reason (the old file then as it was).
  std::string Commit();

 private:
  std::string Open(const std::string& path);

  std::string target_;     // the file itself, past any symbolic link
  std::string temporary_;  // the new file's name, once it has one
  int old_ = -1, fd_ = -1;
  std::string failure_;
};
