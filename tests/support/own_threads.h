#pragma once
// The threads of this process found by the name they give themselves, for
// the figures and checks that concern one thread (the audio thread).
#include <optional>
#include <string>
#include <vector>

// The /proc/self/task/<tid> folder of each thread named `name`.
std::vector<std::string> ThreadsNamed(const std::string& name);

// What one thread has used so far, from its /proc/<pid>/task/<tid> folder:
// its name, how often it left the CPU (voluntary and involuntary context
// switches: its wake-ups), and its time on the CPU.
struct ThreadUse {
  std::string name;
  double switches = 0;
  double cpuSeconds = 0;
};
ThreadUse UseOf(const std::string& taskFolder);

// What the threads named `name` have used so far, together; nothing when
// there is no such thread.
std::optional<ThreadUse> UseOfThreadsNamed(const std::string& name);
