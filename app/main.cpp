// Plays the tone given on the command line until interrupted.
#include <csignal>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "engine/number_text.h"
#include "engine/tone.h"
#include "platform/pulse_sound_service.h"

int main(int argc, char** argv) {
  std::string args;
  for (int i = 1; i < argc; ++i) args += (i > 1 ? " " : "") + std::string(argv[i]);
  const double hz = args.empty() ? 1000 : NumericValue(args);

  static PulseSoundService service;
  UseSoundService(&service);
  StopSound();
  if (PlayTone(hz) == 0) {
    std::fprintf(stderr, "tonmesh: cannot play %s Hz (is a sound server running?)\n", PlainNumberText(hz).c_str());
    return 1;
  }
  std::printf("Playing %s Hz; Ctrl+C stops.\n", PlainNumberText(hz).c_str());
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  int sig = 0;
  sigwait(&set, &sig);
  return 0;
}
