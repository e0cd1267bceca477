// The kit's waits grow by the factor the memcheck wrapper sets; CTest runs
// this suite with TONMESH_WAIT_SCALE=5.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <chrono>

#include "tests/support/deadline.h"
#include "tests/support/event_loop.h"

namespace {

TEST(WaitScale, DeadlinesAndQuietPeriodsGrowByTheFactor) {
  ASSERT_EQ(WaitScale(), 5);
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(WaitUntil([] { return false; }, std::chrono::milliseconds(40), std::chrono::milliseconds(5)));
  EXPECT_GE(t.restart(), 200);
  EXPECT_FALSE(RunEventsUntil([] { return false; }, 40));
  EXPECT_GE(t.restart(), 200);
  RunEventsFor(40);
  EXPECT_GE(t.elapsed(), 200);
}

}  // namespace
