#include "platform/system/ending_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <utility>

namespace {
// The write end of the self-pipe: the only thing the signal handler touches.
volatile sig_atomic_t wakeFd = -1;

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

void SetEndingSignals(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  // Each blocks the others while the handler runs, so a second request waits
  // for the default action the handler puts back.
  sigemptyset(&action.sa_mask);
  for (const int signal : kEndingSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  for (const int signal : kEndingSignals) sigaction(signal, &action, nullptr);
}

void NoteSignal(int) {
  const int saved = errno;  // the interrupted code may be about to read errno
  SetEndingSignals(SIG_DFL);  // sigaction is async-signal-safe
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(wakeFd, &byte, 1);
  errno = saved;
}
}  // namespace

void CallOnEndingSignals(std::function<void()> ending) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the signals keep their default: the process still ends
  wakeFd = fds[1];
  auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                   [notifier, ending = std::move(ending)] {
                     notifier->setEnabled(false);  // once: the ending does not come back
                     ending();
                   });
  SetEndingSignals(NoteSignal);
}
