#include "platform/system/ini_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/system/ini_section.h"

namespace {
std::string Errno() { return std::strerror(errno); }
std::string FolderOf(const std::string& path) { return path.substr(0, std::max<std::size_t>(path.rfind('/'), 1)); }

void (*stepObserver)(IniReplacement::Step) = nullptr;
void Reach(IniReplacement::Step step) {
  if (stepObserver != nullptr) stepObserver(step);
}
}  // namespace

void IniReplacement::ObserveSteps(void (*observer)(Step)) { stepObserver = observer; }

IniReplacement::IniReplacement(const std::string& path) : failure_(Open(path)) {}

std::string IniReplacement::Open(const std::string& path) {
  target_ = path;
  for (int hops = 0;; ++hops) {  // past the links, to a file that may not exist yet
    char link[PATH_MAX];
    const ssize_t length = readlink(target_.c_str(), link, sizeof link);
    if (length < 0 && (errno == EINVAL || errno == ENOENT)) break;
    if (length < 0 || hops == 40) return std::strerror(length < 0 ? errno : ELOOP);  // a link's text is shorter than PATH_MAX
    const std::string next(link, static_cast<std::size_t>(length));
    target_ = next[0] == '/' ? next : FolderOf(target_) + "/" + next;
  }
  old_ = open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a pipe must not hang the save
  struct stat old {};
  if (old_ < 0 ? errno != ENOENT : fstat(old_, &old) != 0) return Errno();
  if (old_ >= 0) {
    if (S_ISDIR(old.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(old.st_mode)) return "it is not a regular file";
    // Root may write any file; one that nobody may write is still left alone.
    if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return Errno();
    if ((old.st_mode & 0222) == 0) return std::strerror(EACCES);
  }
  folder_ = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) return Errno();
  // Saves take turns (where the file system can lock), so a <file>.new found
  // now is one a crash left. Waiting could hang on a save that is stopped.
  if (flock(folder_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return "another save there is under way";
  const std::string name = target_ + ".new";
  if (unlink(name.c_str()) != 0 && errno != ENOENT) return Errno();
  // Made afresh: never through a link planted in its place.
  fd_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) return Errno();
  temporary_ = name;
  if (fchmod(fd_, old_ >= 0 ? old.st_mode & 07777 : 0600) != 0) return Errno();
  Reach(Step::BeforeWrite);
  return "";
}

IniReplacement::~IniReplacement() {
  if (old_ >= 0) close(old_);
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
  if (folder_ >= 0) close(folder_);  // the next save's turn, once ours is gone
}

void IniReplacement::Fail(const std::string& reason) {
  if (failure_.empty()) failure_ = reason;
}

void IniReplacement::Write(std::string_view bytes) {
  while (failure_.empty() && !bytes.empty()) {  // a short write is followed by one that tells why
    const ssize_t wrote = write(fd_, bytes.data(), bytes.size());
    if (wrote > 0) bytes.remove_prefix(static_cast<std::size_t>(wrote));
    else if (wrote == 0 || errno != EINTR) Fail(wrote < 0 ? Errno() : std::strerror(EIO));
  }
}

void IniReplacement::Copy(std::uint64_t from, std::uint64_t to) {
  std::string chunk(kIniLineBound, '\0');
  while (failure_.empty() && from < to) {
    const ssize_t got = pread(old_, chunk.data(), std::min<std::uint64_t>(chunk.size(), to - from), static_cast<off_t>(from));
    if (got > 0) Write(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
    else if (got == 0 || errno != EINTR) Fail(got < 0 ? Errno() : "the file was cut short while it was being read");
    from += static_cast<std::uint64_t>(std::max<ssize_t>(got, 0));
  }
}

std::string IniReplacement::Commit() {
  if (failure_.empty()) Reach(Step::Written);
  if (failure_.empty() && fsync(fd_) != 0) Fail(Errno());
  if (failure_.empty() && close(std::exchange(fd_, -1)) != 0) Fail(Errno());
  if (failure_.empty()) Reach(Step::Synced);
  if (failure_.empty() && rename(temporary_.c_str(), target_.c_str()) != 0) Fail(Errno());
  if (!failure_.empty()) return failure_;
  temporary_.clear();
  Reach(Step::Renamed);
  // The rename lasts through a crash only once the folder is on disk too.
  if (fsync(folder_) != 0 && errno != EINVAL) Fail(Errno());  // EINVAL: the file system cannot
  return failure_;
}
