#pragma once
// A timer whose ticks are events on the event thread. Intervals as short as
// 1 ms are kept as closely as the system allows.
//
// A tick whose handler can only find something to do after something has
// happened in the window (see activity.h) costs nothing while nothing does:
// once a tick has passed with nothing happening before or during it, the
// timer stops firing, and it fires again one interval after the next event
// is handled. Enabled() keeps reporting what SetEnabled was last given.
// A clock (Waking::Always) ticks on regardless, for a handler that follows
// something outside the window, such as a sweep going on at the sound card.
#include <functional>
#include <memory>

class QTimer;

class Timer {
 public:
  enum class Waking { OnActivity, Always };
  explicit Timer(int intervalMs, Waking waking = Waking::OnActivity);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void SetEnabled(bool enabled);
  bool Enabled() const;
  // The next tick comes this long after this call, or after the timer is
  // next enabled.
  void SetInterval(int intervalMs);
  // Whether ticks are being delivered now, rather than waiting for activity.
  bool Awake() const;
  std::function<void()> onTimer;

 private:
  void Tick();
  void Stir();

  std::unique_ptr<QTimer> timer_;
  int watchId_ = 0;
  bool enabled_ = false;
  Waking waking_;
  // Activity seen since the last tick began; a tick that starts and ends with
  // none lets the timer sleep.
  long stirred_ = 0;
};
