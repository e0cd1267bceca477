#pragma once
// A timer whose ticks are events on the event thread. Intervals as short as
// 1 ms are kept as closely as the system allows.
#include <functional>
#include <memory>

class QTimer;

class Timer {
 public:
  explicit Timer(int intervalMs);
  ~Timer();
  void SetEnabled(bool enabled);
  bool Enabled() const;
  std::function<void()> onTimer;

 private:
  std::unique_ptr<QTimer> timer_;
};
