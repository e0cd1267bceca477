/*
 * Splits the bytes of a file descriptor into lines through one 64 KiB buffer. For each line it
 * records the byte range in the file, the end-of-line sequence and at most kKept leading bytes.
 * Next calls Fill whenever the buffer runs dry, so a line, or a CR LF pair, may span two reads;
 * offset_ moves with pos_, so the ranges are file offsets.
 */
#include "platform/system/ini_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}

IniLineReader::IniLineReader(int fd) : fd_(fd), buffer_(new char[kBufferSize]) {}

bool IniLineReader::Fill() {
  for (;;) {
    const ssize_t got = read(fd_, buffer_.get(), kBufferSize);
    // A read cut off by a signal is retried. Any other failure is kept in error_ and ends the
    // lines as end of file does.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error_ = errno;
    length_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    pos_ = 0;
    return got > 0;
  }
}

bool IniLineReader::Next(IniLine& line) {
  line.start = offset_;
  line.eol = "";
  line.text.clear();
  line.whole = true;
  for (;;) {
    if (pos_ == length_ && !Fill()) {
      line.end = offset_;
      return error_ == 0 && line.end > line.start;  // a last line without an end of line
    }
    const char* from = buffer_.get() + pos_;
    std::size_t n = length_ - pos_;
    // The search stops at the first LF, then at any CR before it, so in "a\r\nb" the first line
    // ends at the CR.
    if (const void* lf = std::memchr(from, '\n', n)) n = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
    if (const void* cr = std::memchr(from, '\r', n)) n = static_cast<std::size_t>(static_cast<const char*>(cr) - from);
    const char* stop = from + n;
    // Once text holds kKept bytes, room is 0: the rest of the line only moves the offsets, and
    // whole becomes false.
    const std::size_t room = kKept - std::min(kKept, line.text.size());
    line.text.append(from, std::min(n, room));
    if (n > room) line.whole = false;
    pos_ += n;
    offset_ += n;
    // The buffer ran out in the middle of a line, so it is refilled and the line goes on.
    if (pos_ == length_) continue;
    line.end = offset_;
    const bool cr = *stop == '\r';
    ++pos_;
    ++offset_;
    if (!cr) {
      line.eol = "\n";
      return true;
    }
    // A CR at the very end of the buffer needs the next read to tell whether an LF follows it.
    if (pos_ == length_ && !Fill()) {
      line.eol = "\r";
      return error_ == 0;
    }
    line.eol = buffer_[pos_] == '\n' ? "\r\n" : "\r";
    if (buffer_[pos_] == '\n') {
      ++pos_;
      ++offset_;
    }
    return true;
  }
}
