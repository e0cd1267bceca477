// The anchor for the program's window figures: a bare Qt 6 window of the same
// size and nothing else (no fonts of its own, no icon, no settings, no sound).
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Bare");
  window.setFixedSize(157, 123);
  window.show();
  return app.exec();
}
