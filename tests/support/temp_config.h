#pragma once
// A private XDG_CONFIG_HOME for the test's lifetime, so the real settings
// file of whoever runs the tests is never touched.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/file_text.h"

class TempConfig {
 public:
  TempConfig() {
    char tmpl[] = "/tmp/tonmesh-config-XXXXXX";
    folder_ = mkdtemp(tmpl);
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  ~TempConfig() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string File() const { return folder_ + "/Quarvel.ini"; }
  void Write(const std::string& text) const { std::ofstream(File()) << text; }
  std::string Read() const { return FileText(File()); }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
};
