// Where the program's controls are: the centre of each, in pixels of the
// screen it runs on, from the top-left corner of the window's client area, as
// name=x,y lines. The window is laid out as the program lays it out (in
// twips, panel/form.cpp) and never shown, so tests and figures click where
// the program really puts its controls.
//   panel_layout
#include <QApplication>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <string>

#include "panel/form.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  EngineTones tones;  // no sound service is set, and no event runs: nothing plays
  Form1 panel(tones);
  QWidget* window = panel.form.Widget();
  const double scale = window->devicePixelRatioF();
  auto print = [&](const std::string& name, const Control& control) {
    const QWidget* w = control.Widget();
    const QPoint centre = w->mapTo(window, w->rect().center());
    std::printf("%s=%ld,%ld\n", name.c_str(), std::lround(centre.x() * scale), std::lround(centre.y() * scale));
  };
  print("PicFreq", panel.PicFreq);
  print("tFreq", panel.tFreq);
  print("lHz", panel.lHz);
  print("fButtons", panel.fButtons);
  print("ckOut", panel.ckOut);
  print("hsHz", panel.hsHz);
  for (int i = 0; i < 5; ++i) {
    print("cHzUp" + std::to_string(i), *panel.cHzUp[i]);
    print("cHzDn" + std::to_string(i), *panel.cHzDn[i]);
  }
  return 0;
}
