// GoogleTest's main, telling CTest when tests were skipped.
#include <gtest/gtest.h>

#include "tests/support/skipping.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RunAllTestsReportingSkips();
}
