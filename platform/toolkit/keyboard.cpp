#include "platform/toolkit/keyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <deque>
#include <initializer_list>

InjectedKey DigitKey(int digit) { return static_cast<InjectedKey>(static_cast<int>(InjectedKey::Digit0) + digit); }

namespace {
std::deque<InjectedKey> pending;
bool delivering = false;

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
  // Nobody may come to deliver them (a handler called outside a key event):
  // the event loop then does, and finds nothing left if someone did.
  if (pending.empty()) QMetaObject::invokeMethod(qApp, [] { DeliverInjectedKeys(); }, Qt::QueuedConnection);
  pending.insert(pending.end(), keys.begin(), keys.end());
}

void DeliverInjectedKeys() {
  // A key injected while one is being delivered joins the end of the line
  // instead of overtaking the keys before it.
  if (delivering) return;
  delivering = true;
  while (!pending.empty()) {
    const InjectedKey key = pending.front();
    pending.pop_front();
    Deliver(key);
  }
  delivering = false;
}
