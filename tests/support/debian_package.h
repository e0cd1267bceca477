#pragma once
// The Debian package of a build tree: cpack makes it in a private folder,
// dpkg-deb unpacks it there, and the folder goes when the package does.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

// Runs a tool to its end: in `out` what it printed, stdout and stderr
// together, or only stderr when stdout goes to a file.
Outcome RunTool(const std::vector<std::string>& argv, const std::string& stdoutFile = "");

class DebianPackage {
 public:
  DebianPackage(const std::string& cpackCommand, const std::string& cpackConfig);
  ~DebianPackage();
  DebianPackage(const DebianPackage&) = delete;
  DebianPackage& operator=(const DebianPackage&) = delete;

  // What cpack said, and the .deb it made (empty when it made none).
  const Outcome& Made() const { return made_; }
  const std::filesystem::path& Deb() const { return deb_; }

  // A control field, without its final newline.
  std::string Field(const std::string& name) const;
  // Where a file the package installs at /PATH was unpacked.
  std::filesystem::path Installed(const std::string& path) const { return folder_ / "root" / path; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path deb_;
  Outcome made_;
};
