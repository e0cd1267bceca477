/*
 * Names the programs a test needs that are missing from PATH, for its skip message, and runs every
 * test, turning a passing run that skipped any into kSkippedStatus.
 */
#include "tests/support/skipping.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (true) {
    const std::size_t colon = rest.find(':');
    // An empty PATH entry, whether leading, trailing or between two colons, stands for the current
    // folder.
    const std::filesystem::path dir = colon == 0 || rest.empty() ? std::string_view(".") : rest.substr(0, colon);
    if (access((dir / program).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}
}  // namespace

std::string MissingPrograms(const std::vector<std::string>& programs) {
  std::string missing;
  for (const std::string& p : programs) {
    if (OnPath(p)) continue;
    missing += missing.empty() ? "needs " : ", ";
    missing += p;
  }
  return missing.empty() ? missing : missing + " on PATH (tools/install-deps test installs them)";
}

int RunAllTestsReportingSkips() {
  const int status = RUN_ALL_TESTS();
  // A failing run keeps its own status.
  if (status == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0) return kSkippedStatus;
  return status;
}
