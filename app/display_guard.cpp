#include "app/display_guard.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/wayland_probe.h"
#include "engine/tone.h"

namespace {
struct HeldMessage {
  QtMsgType type;
  QByteArray file, function, category;
  int line;
  QString text;
};

std::vector<HeldMessage>& Held() {
  static std::vector<HeldMessage> held;
  return held;
}

QtMessageHandler previous = nullptr;

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    Held().push_back({type, context.file, context.function, context.category, context.line, text});
    return;
  }
  // Qt's own first word on it says most: the X display it could not reach,
  // or why the plugin failed; its fatal text only says that it did.
  constexpr QLatin1StringView kUnreachable("could not connect to display");
  QByteArray reason = text.section('\n', 0, 0).toLocal8Bit();
  if (!Held().empty()) reason = Held().front().text.section('\n', 0, 0).toLocal8Bit();
  for (const HeldMessage& m : Held()) {
    const qsizetype at = m.text.indexOf(kUnreachable);
    if (at < 0) continue;
    const QByteArray name = m.text.mid(at + kUnreachable.size()).trimmed().toLocal8Bit();
    reason = name.isEmpty() ? QByteArray("no X display is set") : "the display '" + name + "' cannot be reached";
    break;
  }
  const std::string wayland = WaylandAttempt();
  if (wayland.empty())
    std::fprintf(stderr, "tonmesh: cannot open the window: %s\n", reason.constData());
  else
    std::fprintf(stderr, "tonmesh: cannot open the window: %s; X11: %s\n", wayland.c_str(), reason.constData());
  std::fflush(stderr);
  // A tone asked for on the command line starts before the window: it fades
  // out rather than breaking off. No abort and no core: the process has done
  // nothing else worth keeping.
  FinishSound();
  std::_Exit(1);
}
}  // namespace

DisplayGuard::DisplayGuard() { previous = qInstallMessageHandler(Hold); }

void DisplayGuard::Release() {
  if (!active_) return;
  active_ = false;
  qInstallMessageHandler(previous);
  for (const HeldMessage& m : Held()) {
    const QMessageLogContext context(m.file.constData(), m.line, m.function.constData(), m.category.constData());
    qt_message_output(m.type, context, m.text);
  }
  Held().clear();
}
