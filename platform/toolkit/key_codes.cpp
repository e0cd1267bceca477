/*
 * Maps a Qt key press to its character code: named keys first, then Alt and Ctrl combinations,
 * then the first character of the event's text.
 */
#include "platform/toolkit/key_codes.h"

#include <QKeyEvent>

std::int16_t KeyCodeOf(const QKeyEvent& e) {
  switch (e.key()) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0;
    default: break;
  }
  if (e.modifiers() & Qt::AltModifier) return 0;  // menu and access keys type nothing
  if ((e.modifiers() & Qt::ControlModifier) && e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z)
    return static_cast<std::int16_t>(e.key() - Qt::Key_A + 1);
  const QString text = e.text();
  if (text.isEmpty()) return 0;
  const char16_t c = text.at(0).unicode();
  if (c < 32 || c == 127) return 0;
  // For example, é (233) passes through as itself, while a character above 255, such as a Cyrillic
  // letter, becomes 63.
  return static_cast<std::int16_t>(c < 256 ? c : 63);
}
