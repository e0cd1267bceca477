#include "platform/system/ini_replacement.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
}  // namespace

IniReplacement::IniReplacement(std::string path, mode_t mode)
    : path_(std::move(path)), buffer_(new char[kBufferSize]) {
  std::string pattern = path_ + ".XXXXXX";
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);  // created 0600
  if (fd_ < 0) {
    FailWithErrno();
    return;
  }
  temporary_ = pattern;
  if ((mode & 07777) != 0600 && fchmod(fd_, mode & 07777) != 0) FailWithErrno();
}

IniReplacement::~IniReplacement() {
  if (fd_ >= 0) close(fd_);
  if (!replaced_ && !temporary_.empty()) unlink(temporary_.c_str());
}

void IniReplacement::FailWithErrno() {
  if (failure_.empty()) failure_ = std::strerror(errno);
}

void IniReplacement::Fail(std::string reason) {
  if (failure_.empty()) failure_ = std::move(reason);
}

bool IniReplacement::Flush() {
  std::size_t done = 0;
  while (failure_.empty() && done < buffered_) {
    const ssize_t wrote = write(fd_, buffer_.get() + done, buffered_ - done);
    if (wrote < 0) {
      if (errno != EINTR) FailWithErrno();
      continue;
    }
    if (wrote == 0) Fail(std::strerror(EIO));
    done += static_cast<std::size_t>(wrote);  // a short write is followed by one that tells why
  }
  buffered_ = 0;
  return failure_.empty();
}

void IniReplacement::Write(std::string_view bytes) {
  while (failure_.empty() && !bytes.empty()) {
    if (buffered_ == kBufferSize && !Flush()) return;
    const std::size_t n = std::min(bytes.size(), kBufferSize - buffered_);
    std::memcpy(buffer_.get() + buffered_, bytes.data(), n);
    buffered_ += n;
    size_ += n;
    last_ = bytes[n - 1];
    bytes.remove_prefix(n);
  }
}

void IniReplacement::Copy(int fd, std::uint64_t from, std::uint64_t to) {
  while (failure_.empty() && from < to) {
    if (buffered_ == kBufferSize && !Flush()) return;
    const std::size_t room = std::min<std::uint64_t>(kBufferSize - buffered_, to - from);
    const ssize_t got = pread(fd, buffer_.get() + buffered_, room, static_cast<off_t>(from));
    if (got < 0) {
      if (errno != EINTR) FailWithErrno();
      continue;
    }
    if (got == 0) {
      Fail("the file was cut short while it was being read");
      return;
    }
    last_ = buffer_[buffered_ + static_cast<std::size_t>(got) - 1];
    buffered_ += static_cast<std::size_t>(got);
    size_ += static_cast<std::uint64_t>(got);
    from += static_cast<std::uint64_t>(got);
  }
}

std::string IniReplacement::Commit() {
  if (!Flush()) return failure_;
  if (fsync(fd_) != 0) {
    FailWithErrno();
    return failure_;
  }
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    FailWithErrno();
    return failure_;
  }
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    FailWithErrno();
    return failure_;
  }
  replaced_ = true;
  // The rename lasts through a crash only once the folder is on disk too.
  const int folder = open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    FailWithErrno();
    return failure_;
  }
  if (fsync(folder) != 0 && errno != EINVAL) FailWithErrno();  // EINVAL: the file system cannot
  close(folder);
  return failure_;
}
