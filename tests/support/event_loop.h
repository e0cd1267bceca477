#pragma once
// Letting the application's events and timer ticks run for a while, as the
// real event loop would (a sleep would starve a 1 ms timer).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

inline void RunEventsFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Lets events run until the condition holds or the time is up; tells which.
template <typename Condition>
bool RunEventsUntil(Condition holds, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!holds()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}
