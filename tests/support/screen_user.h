#pragma once
// A user at the private desktop (DISPLAY), through one Xlib connection: sees
// top-level windows mapped and unmapped, and presses keys and clicks through
// XTest, as xdotool does, so each moment is known to the microsecond.
#include <chrono>
#include <optional>
#include <utility>

struct _XDisplay;
class ChildProcess;

class ScreenUser {
 public:
  using Clock = std::chrono::steady_clock;
  using WindowId = unsigned long;  // an X window

  ScreenUser();
  ~ScreenUser();
  ScreenUser(const ScreenUser&) = delete;
  ScreenUser& operator=(const ScreenUser&) = delete;

  bool Open() const { return d_ != nullptr; }
  // Forgets what has come so far.
  void Drain();

  // The moment the first window was mapped on the screen after the last
  // Drain (the program's, or the frame the window manager puts round it);
  // nothing if the program ended or the timeout passed first.
  std::optional<Clock::time_point> WaitForMap(ChildProcess& program, std::chrono::milliseconds timeout);

  // Follows a client window and the frame round it, for Gone().
  void Follow(WindowId client);
  // Reads what has come; notes the followed window's unmapping or end.
  void Poll();
  // When the followed window left the screen: its frame, or the client when it had none.
  std::optional<Clock::time_point> Gone() const { return frameGone_ ? frameGone_ : clientGone_; }

  // Where a window's top-left corner lies on the screen.
  std::pair<int, int> RootPosition(WindowId window);

  void MoveTo(int x, int y);
  // Clicks the first button where the pointer is; gives the wall-clock time
  // (WallSeconds) the button went up: a button acts on its release.
  double Click();
  // Presses and releases a key (an X keysym name: "Escape", "o"); gives the
  // moment the server had the press, and the same on the wall clock.
  std::pair<Clock::time_point, double> PressKey(const char* keysym);

 private:
  _XDisplay* d_;
  WindowId root_ = 0, client_ = 0, frame_ = 0;
  std::optional<Clock::time_point> clientGone_, frameGone_;
};
