#pragma once
// A private desktop for the real program: Xvfb with openbox, DISPLAY pointing
// at it while it lives.
#include <chrono>
#include <memory>
#include <string>

class ChildProcess;

class Desktop {
 public:
  // Xvfb picks a free display number and locks it itself (-displayfd), so
  // suites starting displays at the same moment, or one right after another
  // on the same number, never meet on one.
  Desktop();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // What went wrong in starting it; empty once the window manager has taken
  // the screen.
  const std::string& Problem() const { return problem_; }
  const std::string& Name() const { return name_; }  // ":N"

 private:
  std::unique_ptr<ChildProcess> xvfb_;
  std::unique_ptr<ChildProcess> windowManager_;
  std::string name_;
  std::string problem_;
};

// The program's first visible window on the desktop, as xdotool finds it,
// asked every `every` (xdotool's own --sync looks only twice a second); ""
// when none shows within the timeout.
std::string VisibleWindowOf(int pid, std::chrono::milliseconds timeout,
                            std::chrono::milliseconds every = std::chrono::milliseconds(25));
