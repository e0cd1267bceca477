#pragma once
// Tests that need programs from the system (a display server, a sound server)
// skip with the reason when those are missing, and the suite's exit status
// tells CTest it was skipped rather than passed.
#include <string>
#include <vector>

// The status CTest reads as "skipped" (SKIP_RETURN_CODE): nothing failed and
// at least one test was skipped.
inline constexpr int kSkippedStatus = 77;

// "needs a, b on PATH" for those of `programs` that PATH lacks; empty when all are there.
std::string MissingPrograms(const std::vector<std::string>& programs);

// RUN_ALL_TESTS with kSkippedStatus in place of 0 when a test was skipped.
int RunAllTestsReportingSkips();
