// The process entry: the sound service, the application and the window.
#include <QApplication>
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
// The window while the event loop runs. Qt ends the process with exit() when
// its connection to the X server breaks; the window's unload still fades the
// tone and stores what the program last knew, read from Qt's own copies.
Form1* openWindow = nullptr;
void UnloadAtExit() {
  if (openWindow != nullptr) openWindow->form.CloseAfterDisplayLost();
}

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
  const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (line.action) {
    case CommandLine::Action::Help: return Print(UsageText());
    case CommandLine::Action::Version: return Print("Quarvel Tonmesh v" + ProgVer() + "\n");
    case CommandLine::Action::UnknownOption:
      std::fputs(UnknownOptionText(line.option).c_str(), stderr);
      return 2;
    case CommandLine::Action::Run: break;
  }
  const std::string& commandLine = line.frequencyText;
  if (line.onePeriod) UseLoopShape(LoopShape::OnePeriod);

  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform == nullptr && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    std::fputs("tonmesh: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n", stderr);
    return 1;
  }

  // Lives as long as the process; the unload fades its tone out.
  static PulseSoundService sound;
  UseSoundService(&sound);

  DisplayGuard display;
  QApplication app(argc, argv);
  display.Release();
  QGuiApplication::setDesktopFileName("com.quarvel.Tonmesh");
  EngineTones tones;
  StartUpState startUp;
  Form1 window(tones, [&startUp](Form1& f, std::int16_t& cancel) { Form_Unload(f, startUp, cancel); });
  window.form.SetIcon(LoadIconImages(":/icons"));
  Form_Load(window, startUp, commandLine);
  // A session's or a terminal's request to end closes the window, as Esc does.
  CallOnEndingSignals([&window] { window.form.Close(); });
  window.form.Show();
  openWindow = &window;
  std::atexit(UnloadAtExit);
  const int status = app.exec();
  openWindow = nullptr;
  return status;
}
