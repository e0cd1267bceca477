#pragma once
// A whole file as one text, for tests and benchmarks: "" when it cannot be
// read, which every caller compares against what it expected.
#include <fstream>
#include <sstream>
#include <string>

inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
