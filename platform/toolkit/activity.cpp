#include "platform/toolkit/activity.h"

#include <QCoreApplication>
#include <QEvent>
#include <map>
#include <utility>

namespace {
std::map<int, std::function<void()>>& Listeners() {
  static std::map<int, std::function<void()>> listeners;
  return listeners;
}

// Every event that can carry a change into the window: input, focus, closing
// and queued calls. Painting and the timers' own ticks carry none.
bool CarriesChange(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::Close:
    case QEvent::MetaCall:
      return true;
    default:
      return false;
  }
}

// Sees the events of the whole application before their receivers do.
class InputWatch : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (CarriesChange(e->type())) NoteActivity();
    return false;
  }
};

void InstallInputWatchOnce() {
  static InputWatch* watch = nullptr;
  if (watch != nullptr || QCoreApplication::instance() == nullptr) return;
  watch = new InputWatch;
  watch->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(watch);
}
}  // namespace

void NoteActivity() {
  for (auto& [id, listener] : Listeners()) listener();
}

int WatchActivity(std::function<void()> listener) {
  InstallInputWatchOnce();
  static int nextId = 0;
  Listeners().emplace(++nextId, std::move(listener));
  return nextId;
}

void StopWatchingActivity(int id) { Listeners().erase(id); }
