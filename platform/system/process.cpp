#include "platform/system/process.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {
std::function<void(int)>& Ending() {
  static std::function<void(int)> ending;
  return ending;
}
}  // namespace

void ReplaceProcessEnding(std::function<void(int status)> ending) { Ending() = std::move(ending); }

void EndProcess(int status) {
  if (Ending()) Ending()(status);
  std::fflush(nullptr);
  std::_Exit(status);
}
