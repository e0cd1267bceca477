// The process entry: the sound service, the application and the window.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/tone.h"
#include "panel/form.h"
#include "platform/sound/pulse_sound_service.h"
#include "startup/prog_ver.h"
#include "startup/start_up.h"

namespace {
constexpr const char* kUsage =
    "Usage: tonmesh [FREQUENCY]\n"
    "Plays a continuous stereo tone from 10 to 32767 Hz: a cosine on the left,\n"
    "a sine on the right. A FREQUENCY strictly between 10 and 32767 starts the\n"
    "tone at once; without one, the last frequency returns with output off.\n"
    "The window's place and the frequency are kept in\n"
    "$XDG_CONFIG_HOME/Quarvel.ini (~/.config/Quarvel.ini).\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

std::string CommandLine(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}
}  // namespace

int main(int argc, char** argv) {
  const std::string commandLine = CommandLine(argc, argv);
  if (commandLine == "--help") return std::fputs(kUsage, stdout) < 0;
  if (commandLine == "--version") return std::printf("Quarvel Tonmesh v%s\n", ProgVer().c_str()) < 0;

  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform == nullptr && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    std::fputs("tonmesh: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n", stderr);
    return 1;
  }

  // Lives as long as the process; ending the process ends the tone.
  static PulseSoundService sound;
  UseSoundService(&sound);

  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName("tonmesh");
  EngineTones tones;
  StartUpState startUp;
  Form1 window(tones, [&startUp](Form1& f, std::int16_t& cancel) { Form_Unload(f, startUp, cancel); });
  window.form.SetIconFile(":/tonmesh.svg");
  Form_Load(window, startUp, commandLine);
  window.form.Show();
  return app.exec();
}
