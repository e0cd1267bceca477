/*
 * Reads per-thread figures from Linux's /proc: ThreadsNamed lists the task folders whose comm
 * matches a name, UseOf parses one folder's status and schedstat, and UseOfThreadsNamed sums UseOf
 * over every match.
 */
#include "tests/support/own_threads.h"

#include <filesystem>
#include <fstream>
#include <sstream>

std::vector<std::string> ThreadsNamed(const std::string& name) {
  std::vector<std::string> found;
  std::error_code ignored;  // a thread may end while it is looked at
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored)) {
    std::ifstream comm(task.path() / "comm");
    std::string threadName;
    // getline drops the newline that ends comm; a thread that has already ended leaves the stream
    // failed and is skipped.
    if (std::getline(comm, threadName) && threadName == name) found.push_back(task.path().string());
  }
  return found;
}

ThreadUse UseOf(const std::string& taskFolder) {
  ThreadUse use;
  std::ifstream status(taskFolder + "/status");
  for (std::string line; std::getline(status, line);) {
    std::istringstream words(line);
    std::string key, value;
    words >> key >> value;
    if (key == "Name:") use.name = value;
    if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") use.switches += std::stod(value);
  }
  double runNs = 0;
  // The first field of schedstat is the time spent on the CPU in nanoseconds; when the file cannot
  // be read, runNs stays 0.
  std::ifstream(taskFolder + "/schedstat") >> runNs;
  use.cpuSeconds = runNs / 1e9;
  return use;
}

std::optional<ThreadUse> UseOfThreadsNamed(const std::string& name) {
  const std::vector<std::string> threads = ThreadsNamed(name);
  if (threads.empty()) return std::nullopt;
  ThreadUse total;
  total.name = name;
  for (const std::string& thread : threads) {
    const ThreadUse use = UseOf(thread);
    total.switches += use.switches;
    total.cpuSeconds += use.cpuSeconds;
  }
  return total;
}
