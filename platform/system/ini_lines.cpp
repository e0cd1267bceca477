#include "platform/system/ini_lines.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// What QSettings skips before a line, and the bytes it looks at within one.
enum : unsigned char { kGap = 1, kSpecial = 2 };
constexpr auto kTraits = [] {
  std::array<unsigned char, 256> traits{};
  for (const unsigned char c : {' ', '\t'}) traits[c] = kGap;
  for (const unsigned char c : {'\n', '\r'}) traits[c] = kGap | kSpecial;
  for (const unsigned char c : {'"', ';', '\\', '='}) traits[c] = kSpecial;
  return traits;
}();
constexpr bool Is(char c, unsigned char trait) { return (kTraits[static_cast<unsigned char>(c)] & trait) != 0; }

// Where the bytes from `at` first hold one that matters to a line's end (an
// end of line, a quote, ';' or a backslash), or `end`: strcspn, which the C
// library runs many bytes at a time, stopped by the zero after the buffer's
// bytes or by a zero byte among them, which is skipped.
std::size_t EndOfPlainRun(const char* bytes, std::size_t at, std::size_t end) {
  for (;;) {
    at += std::strcspn(bytes + at, "\n\r\";\\");
    if (at == end || bytes[at] != '\0') return at;
    ++at;
  }
}

// What a name is trimmed of.
constexpr bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

IniLineReader::IniLineReader(int fd) : fd_(fd), buffer_(new char[kBufferSize + 1]) {  // and a zero after the bytes
  // Skip a UTF-8 byte order mark, as QSettings does.
  while (length_ < 3 && Fill()) {
  }
  if (length_ >= 3 && std::memcmp(buffer_.get(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
}

IniLineReader::~IniLineReader() = default;

// Reads more bytes, keeping those not yet looked at; false at the end or on an error.
bool IniLineReader::Fill() {
  if (atEnd_ || error_ != 0) return false;
  if (pos_ == length_) {
    base_ += length_;
    length_ = pos_ = 0;
  }
  ssize_t got;
  do {
    got = read(fd_, buffer_.get() + length_, kBufferSize - length_);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    error_ = errno;
    return false;
  }
  if (got == 0) {
    atEnd_ = true;
    return false;
  }
  length_ += static_cast<std::size_t>(got);
  buffer_[length_] = '\0';
  return true;
}

// A line nobody asked about: only where it ends matters.
void IniLineReader::Skip() {
  inQuotes_ = false;
  escape_ = 0;
  takingName_ = takingValue_ = false;
  skipping_ = true;
  phase_ = Phase::kInLine;
}

// Runs through lines nobody asked about, as far as the buffer goes or to the
// start of a header, which is left for Next(). Only where each line ends
// matters, so this is the loop a large file of other sections spends its time in.
void IniLineReader::SkipThrough() {
  const char* const bytes = buffer_.get();
  std::size_t at = pos_;
  const std::size_t end = length_;
  // Kept in locals: the loop must not reload them after every byte.
  int escape = escape_;
  char escapedEnd = escapedEnd_;
  bool inQuotes = inQuotes_;
  for (;;) {
    while (at < end) {  // within the line
      if (escape != 0) {
        const char c = bytes[at];
        if (escape == 1) {
          escape = c == '\n' || c == '\r' ? 2 : 0;
          escapedEnd = c;
          ++at;
          continue;
        }
        escape = 0;
        if ((escapedEnd == '\n' && c == '\r') || (escapedEnd == '\r' && c == '\n')) {
          ++at;
          continue;
        }
      }
      at = EndOfPlainRun(bytes, at, end);
      if (at == end) break;
      const char c = bytes[at];
      if (c == '\\') {
        escape = 1;
        ++at;
      } else if (c == '"') {
        inQuotes = !inQuotes;
        ++at;
      } else if (inQuotes) {
        ++at;
      } else {
        break;  // an end of line or a ';' ends it
      }
    }
    if (at == end) break;
    phase_ = Phase::kBetween;
    if (bytes[at] == ';') {
      phase_ = Phase::kComment;
      ++at;
    }
    for (;;) {  // between lines
      if (phase_ == Phase::kComment) {
        while (at < end && bytes[at] != '\n' && bytes[at] != '\r') ++at;
        if (at == end) break;
        phase_ = Phase::kBetween;
      }
      while (at < end && Is(bytes[at], kGap)) ++at;
      if (at == end || bytes[at] != ';') break;
      phase_ = Phase::kComment;
      ++at;
    }
    if (at == end || bytes[at] == '[') break;
    inQuotes = false;  // another line nobody asked about
    escape = 0;
    phase_ = Phase::kInLine;
  }
  escape_ = escape;
  escapedEnd_ = escapedEnd;
  inQuotes_ = inQuotes;
  pos_ = at;
}

void IniLineReader::Begin(IniLine& line, char first) {
  skipping_ = false;
  line.kind = first == '[' ? IniLine::Kind::kSection : IniLine::Kind::kOther;
  line.start = base_ + pos_;
  line.name.clear();
  line.nameTooLong = false;
  line.valueKept = false;
  line.value.clear();
  inQuotes_ = false;
  escape_ = 0;
  sawEquals_ = false;
  takingValue_ = false;
  pendingSpace_.clear();
  pendingTooLong_ = false;
  phase_ = Phase::kInLine;
}

// One byte of the line, into the name or the value being read.
void IniLineReader::Take(IniLine& line, char c) {
  if (takingValue_) {
    line.value += c;
    return;
  }
  if (!takingName_) return;
  if (line.kind == IniLine::Kind::kSection && c == ']') {
    takingName_ = false;
    return;
  }
  if (line.nameTooLong) return;
  if (IsWhite(c)) {
    if (line.name.empty()) return;  // leading white space is trimmed
    if (pendingSpace_.size() < kNameLimit) {
      pendingSpace_ += c;
    } else {
      pendingTooLong_ = true;
    }
    return;
  }
  if (pendingTooLong_) {
    line.nameTooLong = true;
    return;
  }
  line.name += pendingSpace_;
  pendingSpace_.clear();
  line.name += c;
  if (line.name.size() > kNameLimit) line.nameTooLong = true;
}

void IniLineReader::End(IniLine& line, std::uint64_t at) {
  line.end = at;
  if (line.nameTooLong) line.name.clear();
  takingName_ = takingValue_ = false;
}

std::string IniLineReader::Closing() const {
  if (!atEnd_ || !endedInLine_) return "";
  // An end of line after a backslash (or completing its CR LF) continues the line.
  std::string closing = escape_ == 1 || (escape_ == 2 && escapedEnd_ == '\r') ? "\n" : "";
  if (inQuotes_) closing += '"';
  return closing + "\n";
}

bool IniLineReader::Next(IniLine& line, const ValueWanted* valueWanted) {
  for (;;) {
    if (pos_ == length_ && !Fill()) {
      if (phase_ != Phase::kInLine || error_ != 0) return false;
      phase_ = Phase::kBetween;
      endedInLine_ = true;  // the last line runs to the end of the file
      if (skipping_) return false;
      End(line, base_ + pos_);
      return true;
    }
    const char* const bytes = buffer_.get();
    switch (phase_) {
      case Phase::kBetween: {
        const char c = bytes[pos_];
        if (Is(c, kGap)) {
          ++pos_;
        } else if (c == ';') {
          phase_ = Phase::kComment;
          ++pos_;
        } else if (c != '[' && valueWanted == nullptr) {
          Skip();
        } else {
          Begin(line, c);
          takingName_ = true;
          if (c == '[') ++pos_;  // not part of the name
        }
        break;
      }
      case Phase::kComment:
        while (pos_ < length_ && bytes[pos_] != '\n' && bytes[pos_] != '\r') ++pos_;
        if (pos_ < length_) phase_ = Phase::kBetween;
        break;
      case Phase::kInLine: {
        if (skipping_) {
          SkipThrough();
          break;
        }
        if (!takingName_ && escape_ == 0) {  // the common case: a run of plain bytes
          std::size_t run = pos_;
          while (run < length_ && !Is(bytes[run], kSpecial)) ++run;
          if (takingValue_) line.value.append(bytes + pos_, run - pos_);
          pos_ = run;
          if (pos_ == length_) break;
        }
        const char c = bytes[pos_];
        if (escape_ == 1) {  // the escaped byte is part of the line, whatever it is
          escape_ = c == '\n' || c == '\r' ? 2 : 0;
          escapedEnd_ = c;
          Take(line, c);
          ++pos_;
          break;
        }
        if (escape_ == 2) {
          escape_ = 0;
          if ((escapedEnd_ == '\n' && c == '\r') || (escapedEnd_ == '\r' && c == '\n')) {
            Take(line, c);
            ++pos_;
            break;
          }
        }
        if (!inQuotes_ && (c == '\n' || c == '\r' || c == ';')) {
          End(line, base_ + pos_);
          phase_ = Phase::kBetween;
          if (c == ';') {  // the rest of the line of text is a comment
            phase_ = Phase::kComment;
            ++pos_;
          }
          return true;
        }
        if (c == '=' && !inQuotes_ && !sawEquals_) {
          sawEquals_ = true;
          if (line.kind != IniLine::Kind::kSection) {
            line.kind = IniLine::Kind::kEntry;
            takingName_ = false;
            if (line.nameTooLong) line.name.clear();
            takingValue_ = line.valueKept = !line.nameTooLong && (*valueWanted)(line.name);
            ++pos_;
            break;
          }
        }
        if (c == '\\') escape_ = 1;
        if (c == '"') inQuotes_ = !inQuotes_;
        Take(line, c);
        ++pos_;
        break;
      }
    }
  }
}
