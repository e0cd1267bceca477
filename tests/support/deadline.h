#pragma once
// Waiting on something outside the test (a server, a window, the sink) by
// asking until it holds or a deadline passes, rather than sleeping a guess.
#include <chrono>
#include <cstdlib>
#include <thread>

// How many times longer the kit's waits are: 1, or TONMESH_WAIT_SCALE where
// the test itself runs slowed down (tests/support/memcheck.sh sets it for
// the program it runs under valgrind). Every deadline and every quiet
// period of the kit goes through this one function.
inline int WaitScale() {
  static const int scale = [] {
    const char* text = std::getenv("TONMESH_WAIT_SCALE");
    const int value = text != nullptr ? std::atoi(text) : 1;
    return value > 1 ? value : 1;
  }();
  return scale;
}

inline std::chrono::milliseconds Scaled(std::chrono::milliseconds wait) { return wait * WaitScale(); }

template <typename Condition>
bool WaitUntil(Condition holds, std::chrono::milliseconds timeout,
               std::chrono::milliseconds every = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + Scaled(timeout);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(every);
  }
  return true;
}
