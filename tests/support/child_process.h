#pragma once
// The one way tests, benchmarks and their helpers start programs: a program
// kept running and stopped by its PID, or one run to its end with what it
// printed (input is always /dev/null); or a function of the caller run in a
// forked copy of the process, for what must not touch the test's own process
// or is killed on purpose.
#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Variables set for the program (nullopt removes one); the rest of the
// environment is the caller's.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Where a stream of the program goes.
struct Stream {
  enum Kind { Discard, Capture, IntoStdout, ToFile } kind = Discard;
  std::string file;  // ToFile: created or truncated

  static Stream Discarded() { return {}; }
  static Stream Captured() { return {Capture, {}}; }
  static Stream WithStdout() { return {IntoStdout, {}}; }  // stderr only
  static Stream File(std::string path) { return {ToFile, std::move(path)}; }
};

struct Launch {
  EnvironmentChanges environment;
  Stream out = Stream::Discarded();
  Stream err = Stream::Discarded();
};

// The status a program ended with: its exit status, 128 + the signal that
// ended it, or -1 when it could not be started or did not end in time.
constexpr int kNotEnded = -1;

class ChildProcess {
 public:
  // A Captured stream is discarded here: nothing reads it while it runs.
  explicit ChildProcess(const std::vector<std::string>& argv, const Launch& how = {});
  ~ChildProcess();  // Stop()
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // The exit status once it has ended by itself within the timeout.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  // Sends `signal`, then SIGKILL if it lingers past `grace`; gives how it
  // ended. Nothing happens to a program that has already been waited for.
  int Stop(int signal = SIGTERM, std::chrono::milliseconds grace = std::chrono::seconds(3));
  // What it used, once it has ended: the most memory it held resident, in
  // KiB, and the CPU time of all its threads, in ms.
  struct Usage {
    long peakKb = 0;
    double cpuMs = 0;
  };
  long PeakResidentKb() const { return used_.peakKb; }
  // The CPU time of all its threads so far while it runs, in ms: steadier
  // than the wall clock on a shared machine.
  double CpuMsSoFar() const;
  const Usage& Used() const { return used_; }

 private:
  std::optional<int> Wait(std::chrono::milliseconds timeout, bool killLate);

  pid_t pid_ = -1;
  int status_ = kNotEnded;
  Usage used_;
};

// What a program run to its end printed and how it ended.
struct Outcome {
  int status = kNotEnded;
  std::string out;  // when its stdout was Captured
  std::string err;  // when its stderr was Captured
};

// Runs a program to its end, stopping it with SIGKILL if it is still running
// after `timeout`. By default stdout is captured and stderr discarded.
Outcome RunProgram(const std::vector<std::string>& argv,
                   Launch how = {{}, Stream::Captured(), Stream::Discarded()},
                   std::chrono::milliseconds timeout = std::chrono::minutes(5));

// Runs a command, its output discarded, and gives how it ended.
int RunCommand(const std::vector<std::string>& argv);

// Runs a command to its end and gives what it printed (empty when it failed).
std::string CommandOutput(const std::vector<std::string>& argv);

// `body` run in a forked copy of this process, which ends when it returns.
class ForkedChild {
 public:
  // Returns once the child has started `body`.
  explicit ForkedChild(const std::function<std::string()>& body);
  ~ForkedChild();  // Kill(), then Result()
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;

  bool Started() const { return started_; }
  void Kill();  // SIGKILL, at once
  // Waits for the child to end: the text `body` returned, or nothing when it
  // did not return (killed, crashed) or could not be started.
  std::optional<std::string> Result();
  // How it ended, once Result() has waited: as ChildProcess gives it.
  int EndedWith() const { return status_; }

 private:
  pid_t pid_ = -1;
  int channel_ = -1;  // the reading end of what the child sends
  bool started_ = false;
  int status_ = kNotEnded;
};
