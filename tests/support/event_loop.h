#pragma once
// Letting the application's events and timer ticks run for a while, as the
// real event loop would (a sleep would starve a 1 ms timer). Both times are
// scaled as the kit's deadlines are (deadline.h).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <chrono>

#include "tests/support/deadline.h"

inline void RunEventsFor(int ms) {
  const auto limit = Scaled(std::chrono::milliseconds(ms)).count();
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < limit) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Lets events run until the condition holds or the time is up; tells which.
template <typename Condition>
bool RunEventsUntil(Condition holds, int timeoutMs) {
  const auto limit = Scaled(std::chrono::milliseconds(timeoutMs)).count();
  QElapsedTimer t;
  t.start();
  while (!holds()) {
    if (t.elapsed() > limit) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}
