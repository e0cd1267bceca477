#pragma once
// The new text of a file, written beside it and put in its place only once
// all of it is safely on disk: every write is checked, the file is synced and
// closed, renamed over the old one, and the folder synced. Until then the old
// file is untouched; on any failure the new one is removed.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class IniReplacement {
 public:
  // A new, empty file in the folder of `path`, with the permissions `mode`.
  IniReplacement(std::string path, mode_t mode);
  ~IniReplacement();  // removes the new file unless it has replaced the old one
  IniReplacement(const IniReplacement&) = delete;
  IniReplacement& operator=(const IniReplacement&) = delete;

  void Write(std::string_view bytes);
  // The bytes [from, to) of the file open as `fd`.
  void Copy(int fd, std::uint64_t from, std::uint64_t to);
  std::uint64_t Size() const { return size_; }  // bytes written so far
  bool AtLineStart() const { return last_ == '\n' || last_ == '\r'; }  // or at the very start

  // Notes a failure found elsewhere; the file will not be replaced.
  void Fail(std::string reason);

  // Puts the new file in the old one's place. "" when done, else the first
  // failure's reason (the old file then left as it was).
  std::string Commit();

 private:
  bool Flush();
  void FailWithErrno();

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t buffered_ = 0;
  std::uint64_t size_ = 0;
  char last_ = '\n';
  std::string failure_;
  bool replaced_ = false;
};
