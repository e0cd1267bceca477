// The process entry: the sound service, the application and the window.
#include <QApplication>

#include "engine/tone.h"
#include "panel/form.h"
#include "platform/pulse_sound_service.h"

int main(int argc, char** argv) {
  // Lives as long as the process; ending the process ends the tone.
  static PulseSoundService sound;
  UseSoundService(&sound);

  QApplication app(argc, argv);
  EngineTones tones;
  Form1 window(tones);
  window.SndEnabled(-1);
  window.form.Show();
  return app.exec();
}
