#pragma once
// Catching the end of the process: while one of these lives, ending the
// process throws ProcessEnded instead, so a test can see that it would have
// ended, and with which status, and go on.
#include <functional>

#include "platform/system/process.h"

struct ProcessEnded {
  int status;
};

class CatchProcessEnding {
 public:
  CatchProcessEnding() {
    ReplaceProcessEnding([](int status) { throw ProcessEnded{status}; });
  }
  ~CatchProcessEnding() { ReplaceProcessEnding(nullptr); }
  CatchProcessEnding(const CatchProcessEnding&) = delete;
  CatchProcessEnding& operator=(const CatchProcessEnding&) = delete;
};

// While a CatchProcessEnding lives: runs `run` and gives the status the
// process would have ended with, or -1 when it would not have ended.
inline int EndingStatus(const std::function<void()>& run) {
  try {
    run();
  } catch (const ProcessEnded& ended) {
    return ended.status;
  }
  return -1;
}
