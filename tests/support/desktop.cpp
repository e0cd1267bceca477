#include "tests/support/desktop.h"

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/deadline.h"

using namespace std::chrono_literals;

Desktop::Desktop() {
  int fds[2];
  if (pipe(fds) != 0) {
    problem_ = "no pipe for Xvfb";
    return;
  }
  // Its stdout is the pipe's writing end, reopened through /dev/fd.
  xvfb_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"Xvfb", "-displayfd", "1", "-noreset", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
      Launch{{}, Stream::File("/dev/fd/" + std::to_string(fds[1])), Stream::Discarded()});
  close(fds[1]);
  // It writes the number once it accepts connections. -noreset: by default
  // the server resets when its last client leaves and refuses whoever
  // connects meanwhile.
  pollfd ready{fds[0], POLLIN, 0};
  char number[16] = {};
  if (poll(&ready, 1, 10000) == 1 && read(fds[0], number, sizeof number - 1) > 0 && std::isdigit(number[0])) {
    // Pushed, not assigned or prefixed: GCC 12 warns falsely (-Wrestrict) on both.
    name_.push_back(':');
    name_ += std::to_string(std::atoi(number));
  }
  close(fds[0]);
  if (name_.empty()) {
    problem_ = "Xvfb did not start";
    return;
  }
  setenv("DISPLAY", name_.c_str(), 1);
  windowManager_ = std::make_unique<ChildProcess>(std::vector<std::string>{"openbox"});
  // A new server has no window manager's mark on its root until openbox sets it.
  if (!WaitUntil([] { return CommandOutput({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                             std::string::npos; },
                 10s))
    problem_ = "openbox did not take the screen";
}

Desktop::~Desktop() {
  windowManager_.reset();
  xvfb_.reset();
}

std::string VisibleWindowOf(int pid, std::chrono::milliseconds timeout, std::chrono::milliseconds every) {
  std::string id;
  WaitUntil(
      [&] {
        id = CommandOutput({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
        return !id.empty();
      },
      timeout, every);
  return id.substr(0, id.find('\n'));
}
