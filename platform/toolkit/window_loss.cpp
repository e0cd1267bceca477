#include "platform/toolkit/window_loss.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <utility>
#include <xcb/xcb.h>

WindowLossWatch::WindowLossWatch(QWidget& window, std::function<void()> lost)
    : window_(window), onLost_(std::move(lost)) {
  if (QGuiApplication::platformName() == QLatin1String("xcb")) QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowLossWatch::~WindowLossWatch() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool WindowLossWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (lost_ || eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY) return false;
  const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
  // The widget's id, read without making a native window where there is none.
  if (!window_.testAttribute(Qt::WA_WState_Created) || destroyed->window != window_.internalWinId()) return false;
  lost_ = true;
  // Not from inside Qt's event dispatch: the ending may take a while.
  QTimer::singleShot(0, &window_, [this] { onLost_(); });
  return false;
}
