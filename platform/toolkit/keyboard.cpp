#include "platform/toolkit/keyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <initializer_list>

InjectedKey DigitKey(int digit) { return static_cast<InjectedKey>(static_cast<int>(InjectedKey::Digit0) + digit); }

namespace {
void Deliver(InjectedKey key) {
  QWidget* target = QApplication::focusWidget();
  if (target == nullptr) return;
  int qtKey;
  QString text;
  if (key == InjectedKey::Right) {
    qtKey = Qt::Key_Right;
  } else if (key == InjectedKey::Backspace) {
    qtKey = Qt::Key_Backspace;
    text = QString(QChar(8));
  } else {
    const int digit = static_cast<int>(key) - static_cast<int>(InjectedKey::Digit0);
    qtKey = Qt::Key_0 + digit;
    text = QString(QChar('0' + digit));
  }
  QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &release);
}
}  // namespace

void InjectKeys(std::initializer_list<InjectedKey> keys) {
  for (InjectedKey key : keys) QMetaObject::invokeMethod(qApp, [key] { Deliver(key); }, Qt::QueuedConnection);
}
