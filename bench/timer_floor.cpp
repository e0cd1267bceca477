// The cost of a bare 1 ms Qt timer on this machine: a window and a precise
// 1 ms timer that does nothing, for comparison with the program's own poll.
// Prints its CPU share of one core over 10 s.
#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(157, 123);
  window.show();
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(1);
  long ticks = 0;
  QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
  double before = 0;
  QTimer::singleShot(1000, [&] {
    before = CpuSeconds();
    ticks = 0;
    tick.start();
  });
  QTimer::singleShot(11000, [&] {
    std::printf("bare 1 ms Qt timer: %.2f %% of one core over 10 s (%ld ticks)\n", 10 * (CpuSeconds() - before),
                ticks);
    app.quit();
  });
  return app.exec();
}
