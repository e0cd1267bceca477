// The Debian package of an optimised build without the sanitizers, judged as
// Debian judges its own: hardening-check on the program, lintian on the whole.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/debian_package.h"
#include "tests/support/package_suite.h"
#include "tests/support/skipping.h"

namespace {

// The lines of `text` that start with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  return lines;
}

class PackageLintTest : public PackageSuite<PackageLintTest> {
 public:
  static inline const std::vector<std::string> kTools = {"dpkg-deb", "dpkg-shlibdeps", "hardening-check", "lintian",
                                                         "readelf"};
};

// The linker marks a program as fit for control-flow enforcement (IBT and
// shadow stacks, from -fcf-protection) only when every part of it is, the C
// library's start files among them; Debian 12's are not.
bool StartFilesAllowControlFlowEnforcement() {
  return RunTool({"readelf", "-n", C_START_FILE}).out.find("IBT, SHSTK") != std::string::npos;
}

TEST_F(PackageLintTest, TheProgramIsHardened) {
  const bool controlFlow = StartFilesAllowControlFlowEnforcement();
  std::vector<std::string> command = {"hardening-check"};
  if (!controlFlow) command.push_back("--nocfprotection");
  command.push_back(package->Installed("usr/bin/tonmesh").string());
  const Outcome check = RunTool(command);
  EXPECT_EQ(check.status, 0) << check.out;
  // Each protection the build asks for, as hardening-check names it. Stack
  // clash protection is left out: it shows only in a function whose frame is
  // larger than a page, and there may be none.
  std::vector<std::string> items = {"Position Independent Executable", "Stack protected", "Fortify Source functions",
                                    "Read-only relocations", "Immediate binding"};
  if (controlFlow) items.push_back("Control flow integrity");
  for (const std::string& item : items) {
    const std::vector<std::string> lines = LinesStartingWith(check.out, " " + item + ": ");
    ASSERT_EQ(lines.size(), 1u) << item << " not reported in\n" << check.out;
    EXPECT_EQ(lines[0].rfind(" " + item + ": yes", 0), 0u) << lines[0];
  }
}

TEST_F(PackageLintTest, LintianFindsNothingEvenPedantic) {
  // Every tag shown: errors, warnings, information, pedantic and experimental.
  const Outcome lint = RunTool({"lintian", "--pedantic", "--display-info", "--display-experimental",
                                   "--fail-on", "error,warning,info,pedantic,experimental", package->Deb().string()});
  EXPECT_EQ(lint.status, 0) << lint.out;
  for (const char* severity : {"E: ", "W: ", "I: ", "P: ", "X: ", "O: ", "C: ", "M: "})
    EXPECT_EQ(LinesStartingWith(lint.out, severity), std::vector<std::string>()) << lint.out;
}

}  // namespace
