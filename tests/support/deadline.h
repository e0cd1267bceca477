#pragma once
// Waiting on something outside the test (a server, a window, the sink) by
// asking until it holds or a deadline passes, rather than sleeping a guess.
#include <chrono>
#include <thread>

template <typename Condition>
bool WaitUntil(Condition holds, std::chrono::milliseconds timeout,
               std::chrono::milliseconds every = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(every);
  }
  return true;
}
