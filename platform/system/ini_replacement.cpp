#include "platform/system/ini_replacement.h"

#include <fcntl.h>
#include <limits.h>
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

// The file that the symbolic links from `path` lead to, existing or not; ""
// with errno set when they cannot be followed.
std::string LinkTarget(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    char link[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), link, sizeof link);
    if (length < 0) return "";
    if (static_cast<std::size_t>(length) == sizeof link) {
      errno = ENAMETOOLONG;
      return "";
    }
    const std::string next(link, static_cast<std::size_t>(length));
    path = next[0] == '/' ? next : FolderOf(path) + "/" + next;
  }
  errno = ELOOP;
  return "";
}

}  // namespace

IniReplacement::IniReplacement(const std::string& path) : buffer_(new char[kBufferSize]) {
  if (!Open(path)) FailWithErrno();
  if (!failure_.empty() && old_ >= 0) {
    close(old_);
    old_ = -1;
  }
}

bool IniReplacement::Open(const std::string& path) {
  target_ = LinkTarget(path);
  if (target_.empty()) return false;
  mode_t mode = 0600;
  old_ = open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a pipe must not hang the save
  if (old_ < 0 && errno != ENOENT) return false;
  if (old_ >= 0) {
    struct stat status {};
    if (fstat(old_, &status) != 0) return false;
    if (S_ISDIR(status.st_mode)) {
      errno = EISDIR;
      return false;
    }
    if (!S_ISREG(status.st_mode)) {
      Fail("it is not a regular file");
      return true;
    }
    // Root may write any file; one that nobody may write is still left alone.
    if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return false;
    if ((status.st_mode & 0222) == 0) {
      errno = EACCES;
      return false;
    }
    mode = status.st_mode & 07777;
  }
  // An unnamed file is named through /proc when whole; without /proc, or on a
  // file system that cannot make one, it has a name from the start.
  const bool unnamed = access("/proc/self/fd", X_OK) == 0;
  if (unnamed) fd_ = open(FolderOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (!unnamed || (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))) {
    std::string pattern = target_ + ".XXXXXX";
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ >= 0) temporary_ = pattern;
  }
  return fd_ >= 0 && fchmod(fd_, mode) == 0;
}

IniReplacement::~IniReplacement() {
  if (old_ >= 0) close(old_);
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
    bytes.remove_prefix(n);
  }
}

void IniReplacement::Copy(std::uint64_t from, std::uint64_t to) {
  while (failure_.empty() && from < to) {
    if (buffered_ == kBufferSize && !Flush()) return;
    const std::size_t room = std::min<std::uint64_t>(kBufferSize - buffered_, to - from);
    const ssize_t got = pread(old_, buffer_.get() + buffered_, room, static_cast<off_t>(from));
    if (got < 0) {
      if (errno != EINTR) FailWithErrno();
      continue;
    }
    if (got == 0) {
      Fail("the file was cut short while it was being read");
      return;
    }
    buffered_ += static_cast<std::size_t>(got);
    from += static_cast<std::uint64_t>(got);
  }
}

std::string IniReplacement::Commit() {
  if (!Flush()) return failure_;
  if (fsync(fd_) != 0) {
    FailWithErrno();
    return failure_;
  }
  if (temporary_.empty()) {
    // Whole and on disk: only now does the new file get a name.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const std::string name = target_ + "." + std::to_string(getpid()) + ".new";
    auto link = [&] { return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0; };
    bool linked = link();
    if (!linked && errno == EEXIST) {  // left by an earlier process of the same number, ended right here
      unlink(name.c_str());
      linked = link();
    }
    if (!linked) {
      FailWithErrno();
      return failure_;
    }
    temporary_ = name;
  }
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    FailWithErrno();
    return failure_;
  }
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    FailWithErrno();
    return failure_;
  }
  replaced_ = true;
  // The rename lasts through a crash only once the folder is on disk too.
  const int folder = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    FailWithErrno();
    return failure_;
  }
  if (fsync(folder) != 0 && errno != EINVAL) FailWithErrno();  // EINVAL: the file system cannot
  close(folder);
  return failure_;
}
