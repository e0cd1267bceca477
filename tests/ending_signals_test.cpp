// The first signal that asks the program to end arrives as one call on the
// event loop, never inside the signal handler; a second one ends the process
// as that signal's default action does.
#include "platform/system/ending_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "tests/support/event_loop.h"

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

TEST(EndingSignals, TheFirstAsksOnceFromTheEventLoopAndPutsTheDefaultsBack) {
  for (const int signal : kEndingSignals) {
    SCOPED_TRACE(strsignal(signal));
    int calls = 0;
    CallOnEndingSignals([&] { ++calls; });
    ASSERT_EQ(raise(signal), 0);
    EXPECT_EQ(calls, 0) << "not from inside the handler: only the event loop calls";
    EXPECT_TRUE(RunEventsUntil([&] { return calls > 0; }, 3000));
    RunEventsFor(50);  // any further call would come now
    EXPECT_EQ(calls, 1);
    for (const int other : kEndingSignals) {
      struct sigaction now {};
      ASSERT_EQ(sigaction(other, nullptr, &now), 0);
      EXPECT_EQ(now.sa_handler, SIG_DFL) << strsignal(other) << " would not end the process at once";
    }
  }
}

TEST(EndingSignalsDeathTest, ASecondEndsTheProcessAsItsDefaultWould) {
  const std::pair<int, int> requests[] = {{SIGINT, SIGINT}, {SIGTERM, SIGINT}, {SIGHUP, SIGTERM}};
  for (const auto& [first, second] : requests) {
    SCOPED_TRACE(std::string(strsignal(first)) + ", then " + strsignal(second));
    EXPECT_EXIT(
        {
          CallOnEndingSignals([] {});
          raise(first);
          raise(second);
          std::_Exit(0);
        },
        testing::KilledBySignal(second), "");
  }
}

}  // namespace
