#include "tests/support/own_threads.h"

#include <filesystem>
#include <fstream>

std::vector<std::string> ThreadsNamed(const std::string& name) {
  std::vector<std::string> found;
  std::error_code ignored;  // a thread may end while it is looked at
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored)) {
    std::ifstream comm(task.path() / "comm");
    std::string threadName;
    if (std::getline(comm, threadName) && threadName == name) found.push_back(task.path().string());
  }
  return found;
}
