/*
 * Builds the package with cpack into a fresh mkdtemp folder and unpacks it there under root/ with
 * dpkg-deb. Control fields are read with dpkg-deb -f, and the destructor removes the folder.
 * RunTool folds a tool's output into `out`.
 */
#include "tests/support/debian_package.h"

#include <stdlib.h>

#include <utility>


namespace fs = std::filesystem;

Outcome RunTool(const std::vector<std::string>& argv, const std::string& stdoutFile) {
  if (stdoutFile.empty()) return RunProgram(argv, {{}, Stream::Captured(), Stream::WithStdout()});
  Outcome o = RunProgram(argv, {{}, Stream::File(stdoutFile), Stream::Captured()});
  o.out = std::move(o.err);
  return o;
}

DebianPackage::DebianPackage(const std::string& cpackCommand, const std::string& cpackConfig) {
  char tmpl[] = "/tmp/tonmesh-package-XXXXXX";
  // Without a folder, every member stays empty and the destructor removes nothing.
  if (mkdtemp(tmpl) == nullptr) return;
  folder_ = tmpl;
  made_ = RunTool({cpackCommand, "-G", "DEB", "--config", cpackConfig, "-B", folder_.string()});
  // If several .deb files appear, the last one the iteration meets is kept.
  for (const auto& entry : fs::directory_iterator(folder_))
    if (entry.path().extension() == ".deb") deb_ = entry.path();
  if (!deb_.empty()) RunTool({"dpkg-deb", "-x", deb_.string(), (folder_ / "root").string()});
}

DebianPackage::~DebianPackage() {
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

std::string DebianPackage::Field(const std::string& name) const {
  std::string value = RunTool({"dpkg-deb", "-f", deb_.string(), name}).out;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}
