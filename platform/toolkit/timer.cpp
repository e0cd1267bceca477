#include "platform/toolkit/timer.h"

#include <QTimer>

Timer::Timer(int intervalMs) : timer_(std::make_unique<QTimer>()) {
  timer_->setTimerType(Qt::PreciseTimer);  // a coarse timer would round 1 ms up to several
  timer_->setInterval(intervalMs);
  QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] {
    if (onTimer) onTimer();
  });
}

Timer::~Timer() = default;

void Timer::SetEnabled(bool enabled) {
  if (enabled && !timer_->isActive()) timer_->start();
  if (!enabled) timer_->stop();
}

bool Timer::Enabled() const { return timer_->isActive(); }
