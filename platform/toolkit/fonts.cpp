#include "platform/toolkit/fonts.h"

#include <QDir>
#include <QFontDatabase>

#include "platform/qt_text.h"
#include "platform/toolkit/qt_font.h"

namespace {
void LoadWineFontsOnce() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  const QDir dir("/usr/share/wine/fonts");
  for (const char* file : {"tahoma.ttf", "tahomabd.ttf", "marlett.ttf", "ms_sans_serif.ttf"})
    if (dir.exists(file)) QFontDatabase::addApplicationFont(dir.filePath(file));
}
}  // namespace

bool FontAvailable(std::string_view face) {
  LoadWineFontsOnce();
  return QFontDatabase::hasFamily(ToQString(face));
}

QFont QtFont(const Font& font) {
  QFont f;
  if (FontAvailable(font.face)) f.setFamily(ToQString(font.face));
  else f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(font.points);
  f.setWeight(font.bold ? QFont::Bold : QFont::Normal);
  return f;
}
