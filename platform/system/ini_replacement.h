#pragma once
// A new text for a file, put in its place only once all of it is safely on
// disk: every write is checked, the new file is synced, named and renamed
// over the old one, and the folder synced. Until then the old file is
// untouched, and a crash leaves nothing behind: the new file has no name
// until it is whole (when the file system cannot do that, it has one and is
// removed on failure).
//
// It respects what it finds: a symbolic link stays and its target, existing
// or not, gets the new file; the new file keeps the old one's permissions
// (0600 when there was none); what is no regular file, or is a file nobody
// may write by its permissions (root included), is not replaced.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class IniReplacement {
 public:
  explicit IniReplacement(const std::string& path);
  ~IniReplacement();  // removes the new file unless it has replaced the old one
  IniReplacement(const IniReplacement&) = delete;
  IniReplacement& operator=(const IniReplacement&) = delete;

  int Old() const { return old_; }  // the old file, open for reading; -1 when there is none
  void Write(std::string_view bytes);
  void Copy(std::uint64_t from, std::uint64_t to);  // the old file's bytes [from, to)
  void Fail(std::string reason);                    // the file will not be replaced

  // Puts the new file in the old one's place. "" when done, else the first
  // failure's reason (the old file then left as it was).
  std::string Commit();

 private:
  bool Open(const std::string& path);
  bool Flush();
  void FailWithErrno();

  std::string target_;     // the file itself, past any symbolic link
  std::string temporary_;  // the new file's name beside it, once it has one
  int old_ = -1;
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t buffered_ = 0;
  std::string failure_;
  bool replaced_ = false;
};
