#include "platform/system/process.h"

#include <cstdio>
#include <cstdlib>

namespace {
using Ending = void (*)(int status);
// Constant-initialised: an ending from an exit handler finds it whatever
// static objects are already gone.
constinit Ending replacement = nullptr;
}  // namespace

void ReplaceProcessEnding(Ending ending) { replacement = ending; }

void EndProcess(int status) {
  if (replacement != nullptr) replacement(status);
  std::fflush(nullptr);
  std::_Exit(status);
}
