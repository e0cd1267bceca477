#include "app/display_guard.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

// The display the platform plugin was asked for, for the message.
QByteArray DisplayName() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const QByteArray value = qgetenv(name);
    if (!value.isEmpty()) return value;
  }
  return {};
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    Held().push_back({type, context.file, context.function, context.category, context.line, text});
    return;
  }
  bool unreachable = false;
  for (const HeldMessage& m : Held()) unreachable = unreachable || m.text.contains("could not connect to display");
  const QByteArray reason = unreachable ? "the display '" + DisplayName() + "' cannot be reached"
                                        : text.section('\n', 0, 0).toLocal8Bit();
  std::fprintf(stderr, "tonmesh: cannot open the window: %s\n", reason.constData());
  std::fflush(stderr);
  // No abort and no core: the process has done nothing yet worth keeping.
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
