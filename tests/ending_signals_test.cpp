// The signals that ask the program to end arrive as one call on the event
// loop, never inside the signal handler.
#include "platform/system/ending_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "tests/support/event_loop.h"

namespace {

TEST(EndingSignals, EachAsksOnceFromTheEventLoop) {
  int calls = 0;
  CallOnEndingSignals([&] { ++calls; });
  // Several requests at once, as a session ending and a terminal closing may
  // send: the ending runs once.
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) ASSERT_EQ(raise(signal), 0);
  EXPECT_EQ(calls, 0) << "not from inside the handler: only the event loop calls";
  EXPECT_TRUE(RunEventsUntil([&] { return calls > 0; }, 3000));
  RunEventsFor(50);  // any further call would come now
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(raise(SIGTERM), 0);
  RunEventsFor(50);
  EXPECT_EQ(calls, 1) << "the process is ending already";
}

}  // namespace
