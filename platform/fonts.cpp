/*
 * Registers a few font files from a fixed system folder with the application, once, then answers
 * whether a family exists and turns a Font into a QFont.
 */
#include "platform/fonts.h"

#include <QDir>
#include <QFontDatabase>

namespace {
void LoadWineFontsOnce() {
  static bool loaded = false;
  if (loaded) return;
  // Set before loading, so later calls return at once even if no file was found.
  loaded = true;
  const QDir dir("/usr/share/wine/fonts");
  for (const char* file : {"tahoma.ttf", "tahomabd.ttf", "marlett.ttf", "ms_sans_serif.ttf"})
    if (dir.exists(file)) QFontDatabase::addApplicationFont(dir.filePath(file));
}
}  // namespace

bool FontAvailable(const std::string& face) {
  LoadWineFontsOnce();
  return QFontDatabase::hasFamily(QString::fromStdString(face));
}

QFont QtFont(const Font& font) {
  QFont f;
  if (FontAvailable(font.face)) f.setFamily(QString::fromStdString(font.face));
  else f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(font.points);
  f.setWeight(font.bold ? QFont::Bold : QFont::Normal);
  return f;
}
