#include "app/wayland_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::string WaylandAttempt() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || name[0] == '\0') return {};
  // A relative name is a socket in the runtime folder, as the compositor made it.
  std::string path = name;
  if (path[0] != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] == '\0')
      return "the Wayland display '" + path + "' cannot be found (XDG_RUNTIME_DIR is not set)";
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return "the Wayland socket path " + path + " is too long";
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "no socket for Wayland (" + std::string(std::strerror(errno)) + ")";
  const bool answered = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  const int error = errno;
  close(fd);
  // Qt here speaks X11 only (no Wayland platform plugin installed) or failed
  // on a compositor that answers: either way X11 was the way left.
  if (answered) return "the Wayland compositor at " + path + " answers, but Qt could not use it";
  return "no Wayland compositor at " + path + " (" + std::strerror(error) + ")";
}
