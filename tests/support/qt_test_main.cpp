// GoogleTest's main for suites that need a QApplication.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/skipping.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RunAllTestsReportingSkips();
}
