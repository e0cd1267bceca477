#include "platform/toolkit/fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <map>
#include <string>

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
  // Each question asks fontconfig to resolve the name's aliases, a millisecond
  // at start-up; the panel asks of three faces two dozen times. The answers
  // hold for the process: nothing adds fonts after the ones loaded here.
  static std::map<std::string, bool, std::less<>> known;
  if (const auto it = known.find(face); it != known.end()) return it->second;
  LoadWineFontsOnce();
  return known.emplace(std::string(face), QFontDatabase::hasFamily(ToQString(face))).first->second;
}

QFont QtFont(const Font& font) {
  QFont f;
  if (FontAvailable(font.face)) f.setFamily(ToQString(font.face));
  else f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(font.points);
  f.setWeight(font.bold ? QFont::Bold : QFont::Normal);
  return f;
}
