#include "platform/system/ini_lines.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// What QSettings skips before a line, and the bytes it looks at within one.
constexpr bool IsGap(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool IsSpecial(char c) {
  return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}
// What a name is trimmed of.
constexpr bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

IniLineReader::IniLineReader(int fd) : fd_(fd), buffer_(new char[kBufferSize]) {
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
  return true;
}

void IniLineReader::Begin(IniLine& line, char first) {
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
      End(line, base_ + pos_);  // the last line runs to the end of the file
      phase_ = Phase::kBetween;
      endedInLine_ = true;
      return true;
    }
    const char* const bytes = buffer_.get();
    switch (phase_) {
      case Phase::kBetween: {
        const char c = bytes[pos_];
        if (IsGap(c)) {
          ++pos_;
        } else if (c == ';') {
          phase_ = Phase::kComment;
          ++pos_;
        } else {
          Begin(line, c);
          if (c == '[') {
            takingName_ = true;
            ++pos_;
          } else {
            takingName_ = valueWanted != nullptr;
          }
        }
        break;
      }
      case Phase::kComment:
        while (pos_ < length_ && bytes[pos_] != '\n' && bytes[pos_] != '\r') ++pos_;
        if (pos_ < length_) phase_ = Phase::kBetween;
        break;
      case Phase::kInLine: {
        if (!takingName_ && escape_ == 0) {  // the common case: a run of plain bytes
          std::size_t run = pos_;
          while (run < length_ && !IsSpecial(bytes[run])) ++run;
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
          phase_ = c == ';' ? Phase::kComment : Phase::kBetween;
          if (c == ';') ++pos_;
          return true;
        }
        if (c == '=' && !inQuotes_ && !sawEquals_) {
          sawEquals_ = true;
          if (line.kind != IniLine::Kind::kSection) {
            line.kind = IniLine::Kind::kEntry;
            takingName_ = false;
            if (line.nameTooLong) line.name.clear();
            takingValue_ = line.valueKept = valueWanted != nullptr && !line.nameTooLong && (*valueWanted)(line.name);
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
