#pragma once
// The lines of a file, read through a fixed buffer: a line of any length
// costs the same small memory, as only its first kKept bytes are kept.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct IniLine {
  std::uint64_t start = 0;  // the line's bytes in the file: [start, end),
  std::uint64_t end = 0;    // then its end of line
  std::string_view eol;     // "\n", "\r\n", "\r", or "" at the end of the file
  std::string text;         // its first bytes, all of them when `whole`
  bool whole = true;
};

class IniLineReader {
 public:
  // Far longer than any line of ours; a longer one is not read.
  static constexpr std::size_t kKept = 64 * 1024;

  explicit IniLineReader(int fd);  // from the file's current offset, which should be 0
  // The next line; false at the end of the file or on a read error.
  bool Next(IniLine& line);
  int Error() const { return error_; }              // errno of a failed read, else 0
  std::uint64_t Offset() const { return offset_; }  // the bytes read so far

 private:
  bool Fill();

  int fd_;
  std::unique_ptr<char[]> buffer_;
  std::size_t length_ = 0;
  std::size_t pos_ = 0;
  std::uint64_t offset_ = 0;  // the file offset of buffer_[pos_]
  int error_ = 0;
};
