#pragma once
// Programs a test starts and stops by PID.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();  // SIGTERM, then SIGKILL if it lingers
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // The exit status once it has ended by itself within the timeout.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
};

// Starts a program with no input, its errors discarded and its output on
// stdoutFd (discarded when -1); gives its PID.
pid_t LaunchProcess(const std::vector<std::string>& argv, int stdoutFd);

// Runs a command to its end and gives what it printed (empty when it failed).
std::string CommandOutput(const std::vector<std::string>& argv);
