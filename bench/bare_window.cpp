// The anchor for the program's window figures: a bare Qt 6 window of the same
// size and nothing else (no fonts of its own, no icon, no settings, no sound).
// Options add one of the program's start-up costs at a time, to see where
// its start-up time and memory go:
//   --label       a line of text in Tahoma 24 bold (the font database and text)
//   --wine-fonts  the four fonts of fonts-wine added to the font database
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Bare");
  window.setFixedSize(157, 123);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--wine-fonts") == 0) {
      const QDir dir("/usr/share/wine/fonts");
      for (const char* file : {"tahoma.ttf", "tahomabd.ttf", "marlett.ttf", "ms_sans_serif.ttf"})
        if (dir.exists(file)) QFontDatabase::addApplicationFont(dir.filePath(file));
    } else if (std::strcmp(argv[i], "--label") == 0) {
      auto* label = new QLabel("1000 Hz", &window);
      label->setFont(QFont("Tahoma", 24, QFont::Bold));
      label->setGeometry(4, 4, 149, 39);
    }
  }
  window.show();
  return app.exec();
}
