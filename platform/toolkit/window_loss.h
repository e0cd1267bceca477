#pragma once
// A window can go without being closed: another client may destroy it under
// X11 (xdotool windowclose, a session tearing down), and Qt carries on with a
// widget that has no window. This watch sees the X server say so.
#include <QAbstractNativeEventFilter>
#include <functional>

class QWidget;

class WindowLossWatch final : public QAbstractNativeEventFilter {
 public:
  // Calls `lost` from the event loop once the native window of this top-level
  // widget is destroyed by anyone but Qt. Off X11 it watches nothing.
  WindowLossWatch(QWidget& window, std::function<void()> lost);
  ~WindowLossWatch() override;
  WindowLossWatch(const WindowLossWatch&) = delete;
  WindowLossWatch& operator=(const WindowLossWatch&) = delete;

  bool Lost() const { return lost_; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  QWidget& window_;
  std::function<void()> onLost_;
  bool lost_ = false;
};
