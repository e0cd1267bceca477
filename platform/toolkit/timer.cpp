#include "platform/toolkit/timer.h"

#include <QTimer>

#include "platform/toolkit/activity.h"

Timer::Timer(int intervalMs, Waking waking) : timer_(std::make_unique<QTimer>()), waking_(waking) {
  timer_->setTimerType(Qt::PreciseTimer);  // a coarse timer would round 1 ms up to several
  timer_->setInterval(intervalMs);
  QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { Tick(); });
  watchId_ = WatchActivity([this] { Stir(); });
}

Timer::~Timer() { StopWatchingActivity(watchId_); }

void Timer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) {
    timer_->stop();
    return;
  }
  ++stirred_;  // whatever enabled it may have changed what the ticks see
  if (!timer_->isActive()) timer_->start();
}

bool Timer::Enabled() const { return enabled_; }
void Timer::SetInterval(int intervalMs) { timer_->setInterval(intervalMs); }
bool Timer::Awake() const { return timer_->isActive(); }

void Timer::Stir() {
  ++stirred_;
  if (enabled_ && !timer_->isActive()) timer_->start();
}

void Timer::Tick() {
  const bool quietBefore = stirred_ == 0;
  stirred_ = 0;
  if (onTimer) onTimer();
  // Nothing happened since the tick before, so this one saw what that one
  // left, and nothing happened during it either: until something does, every
  // further tick would see the same and do nothing.
  if (waking_ == Waking::OnActivity && quietBefore && stirred_ == 0) timer_->stop();
}
