// The process entry: the sound service, the application and the window.
#include <QApplication>
#include <QSocketNotifier>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/display_guard.h"
#include "app/icon_images.h"
#include "engine/tone.h"
#include "panel/form.h"
#include "platform/sound/pulse_sound_service.h"
#include "platform/system/ending_signals.h"
#include "startup/prog_ver.h"
#include "startup/start_up.h"

namespace {
// Writes the text and tells whether it all reached stdout: 0, or 1 after a
// line on stderr (a full disk, a closed pipe).
int Print(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  std::fputs("tonmesh: write error on standard output\n", stderr);
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  // A peer gone (the X server, a closed stdout) is an error each caller
  // handles, never a death that skips the unload.
  std::signal(SIGPIPE, SIG_IGN);
  const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (line.action) {
    case CommandLine::Action::Help: return Print(UsageText());
    case CommandLine::Action::Version: return Print("Quarvel Tonmesh v" + ProgVer() + "\n");
    case CommandLine::Action::UnknownOption:
      std::fputs(UnknownOptionText(line.option).c_str(), stderr);
      return 2;
    case CommandLine::Action::BadValue:
      std::fputs(line.error.c_str(), stderr);
      return 2;
    case CommandLine::Action::Run: break;
  }
  const std::string& commandLine = line.frequencyText;
  if (line.style.onePeriod) UseLoopShape(LoopShape::OnePeriod);

  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform == nullptr && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    std::fputs("tonmesh: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n", stderr);
    return 1;
  }

  // Lives as long as the process; the unload fades its tone out.
  static PulseSoundService sound;
  UseSoundService(&sound);
  EngineTones tones;
  // A frequency asked for here sounds before the window is built, which takes
  // tens of milliseconds: the tone waits only for the sink's rate (a few),
  // so that it is built at it from the start. A sweep starts with the
  // window, the service connecting meanwhile.
  constexpr std::chrono::milliseconds kRateWait(40);
  if (line.sweep) {
    sound.LearnSinkRate();
  } else if (!commandLine.empty()) {
    sound.AwaitSinkRate(kRateWait);
    StartCommandedTone(tones, commandLine, line.style);
  }

  DisplayGuard display;
  QApplication app(argc, argv);
  display.Release();
  QGuiApplication::setDesktopFileName("com.quarvel.Tonmesh");
  // The sound service's notices, taken at the event loop's next turn: a stop
  // that no play replaced in the same turn, and a new sink rate (the first
  // connection, a stream moved, a sink reconfigured), at which the tone is
  // built again.
  QSocketNotifier soundNotice(sound.NoticeFd(), QSocketNotifier::Read);
  QObject::connect(&soundNotice, &QSocketNotifier::activated, [] { sound.TakeNotices(); });
  StartUpState startUp;
  Form1 window(tones, [&startUp](Form1& f, int status) { Form_Unload(f, startUp, status); });
  window.form.SetIcon(LoadIconImages(":/icons"));
  Form_Load(window, startUp, commandLine, line.style, line.sweep);
  // A session's or a terminal's request to end closes the window, as Esc does.
  CallOnEndingSignals([&window] { window.form.Close(); });
  window.form.Show();
  // Qt ends the process with exit(1) when the X server goes away; the unload
  // still runs then, on this thread (exec() is the only caller), but after
  // exit() has destroyed every static object built after this call. So all
  // it uses is built by now: the sound service (above), the settings store's
  // state and the locale (by Form_Load's reads) and the process ending
  // (constant-initialised); the application and the window live on this
  // stack until exec() returns.
  window.form.CloseAtExit();
  return app.exec();
}
