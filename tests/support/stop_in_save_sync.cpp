// Preloaded into the real program by a test (LD_PRELOAD): the process stops
// (SIGSTOP) in its first fsync of a file named *.new, a save of the settings
// with the whole new file written and nothing of it synced or renamed, so
// the test acts while the save stands at that step, however busy the
// machine is.
#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <string_view>

extern "C" int fsync(int fd) {
  static const auto next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  static bool stopped = false;
  char path[PATH_MAX];
  const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
  if (!stopped && length > 0 && std::string_view(path, static_cast<std::size_t>(length)).ends_with(".new")) {
    stopped = true;
    raise(SIGSTOP);
  }
  return next(fd);
}
