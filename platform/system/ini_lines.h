#pragma once
// An INI file cut into lines the way QSettings cuts it, read through a fixed
// buffer so that a file of any size takes the same small memory. A line may
// run over several lines of text (inside quotes, or after a backslash) and
// ends before an unquoted ';'; comments and blank space between lines belong
// to no line, so whatever lies outside a line can be copied as it is.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct IniLine {
  enum class Kind { kSection, kEntry, kOther };
  Kind kind = Kind::kOther;
  // The line's bytes in the file: [start, end). What follows `end` on the same
  // line of text (an end of line, or a comment) belongs to no line.
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  // The section's name (between '[' and ']') or the key (before the '='),
  // trimmed and still escaped.
  std::string name;
  // The name was longer than any this program asks for, so it is none of them.
  bool nameTooLong = false;
  // The text after the '=', when it was asked for.
  bool valueKept = false;
  std::string value;
};

class IniLineReader {
 public:
  // Longer names (still escaped) are never read whole: ours are short.
  static constexpr std::size_t kNameLimit = 4096;

  explicit IniLineReader(int fd);  // reads from the file's current offset, which should be 0
  ~IniLineReader();

  // Whether the value of the key just read (still escaped) should be kept.
  using ValueWanted = std::function<bool(std::string_view key)>;

  // The next line; false at the end of the file or on a read error. Without
  // `valueWanted` (a section whose keys do not matter) only section headers
  // are given; with it, every line, and it is asked about each key.
  bool Next(IniLine& line, const ValueWanted* valueWanted);

  int Error() const { return error_; }  // errno of a failed read, else 0

  // What must follow the file's last byte so that what is added after it
  // reads as lines of their own: "" when the last line has ended; else an
  // end of line, after one for a backslash to take and a quote to close the
  // open one. QSettings reads that last line's value the same either way.
  std::string Closing() const;
  std::uint64_t BytesRead() const { return base_ + length_; }  // the file's size, once at its end

 private:
  bool Fill();
  void Skip();
  void SkipThrough();
  void Begin(IniLine& line, char first);
  void Take(IniLine& line, char c);
  void End(IniLine& line, std::uint64_t at);

  int fd_;
  std::unique_ptr<char[]> buffer_;
  std::size_t length_ = 0;  // bytes in the buffer
  std::size_t pos_ = 0;     // the next byte to look at
  std::uint64_t base_ = 0;  // the file offset of buffer_[0]
  bool atEnd_ = false;
  bool endedInLine_ = false;  // the file's end cut its last line short
  int error_ = 0;

  enum class Phase { kBetween, kComment, kInLine };
  Phase phase_ = Phase::kBetween;
  // Within a line:
  bool skipping_ = false;  // the line is not given to the caller
  bool inQuotes_ = false;
  int escape_ = 0;       // 1: the next byte is escaped; 2: it was an end of line, which may pair with this byte
  char escapedEnd_ = 0;  // that end of line
  bool sawEquals_ = false;
  bool takingName_ = false;
  bool takingValue_ = false;
  std::string pendingSpace_;  // white space inside a name, kept until more of the name follows
  bool pendingTooLong_ = false;
};
