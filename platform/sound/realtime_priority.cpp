#include "platform/sound/realtime_priority.h"

#include <pthread.h>
#include <sched.h>

namespace {
// Low among real-time threads, as sound clients ask for: enough to run
// ahead of every ordinary thread, and no higher than the sound server's own.
constexpr int kPriority = 5;
}  // namespace

bool RaiseCallingThreadToRealtime() {
  sched_param param{};
  param.sched_priority = kPriority;
  // Reset on fork: a child the thread might start would not inherit it.
  return pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0;
}
